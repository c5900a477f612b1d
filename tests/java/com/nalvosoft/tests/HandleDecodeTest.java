package com.nalvosoft.tests;

import static com.nalvosoft.images.NalvoBitmapFactory.*;
import static com.nalvosoft.tests.Image.*;
import static org.junit.jupiter.api.Assertions.*;

import android.graphics.Bitmap;
import com.nalvosoft.host.HostSystem;
import com.nalvosoft.images.NxBitmapFactory.Options;
import java.nio.ByteBuffer;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.concurrent.atomic.AtomicLong;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/** Decode handles: opening, whole decodes, cancelling, native buffers and the conformance hook. */
class HandleDecodeTest extends Harness {
  @ParameterizedTest
  @ValueSource(ints = {1, 8})
  void everyOpeningAndEveryDecodeGivesTheSamePixelsAndEndsTheHandle(int sample) {
    Image image = LARGE_JPEG;
    int width = image.width / sample, height = image.height / sample;
    byte[] expected = Probe.decodeJpeg(image.bytes(), RGBA, width, height);
    Options[] opened = {options(), options(), options(), options(), options()};
    assertEquals(1, nativeCreateDecFileInfo(image.path(), opened[0], 0));
    assertEquals(1, nativeCreateDecFileInfo(image.path(), opened[1], 1));
    assertEquals(1, CreateDecodeInfoFromFile(image.path(), opened[2], 1));
    assertEquals(1, nativeCreateDecBufferInfo(image.padded(), OFFSET, image.length(), opened[3]));
    assertEquals(1, CreateDecodeInfoFromBuffer(image.padded(), OFFSET, image.length(), opened[4]));

    Bitmap[] out = {bitmap(width, height), bitmap(width, height), bitmap(width, height)};
    ByteBuffer buffer = buffer(expected.length);
    long[] block = new long[1];
    assertEquals(1, nativeDecodeJPEG(opened[0].mDecodeHandle, out[0], width, height, sample));
    assertEquals(1, DecodeJPEGThumbnail(opened[1].mDecodeHandle, out[1], width, height, sample));
    assertEquals(1, DecodeJPEGFromFile(opened[2].mDecodeHandle, out[2], width, height, 0));
    assertEquals(
        1, DecodeJPEGThumbnailToBuffer(opened[3].mDecodeHandle, buffer, width, height, sample));
    assertEquals(1,
        DecodeJPEGThumbnailToNativeBuffer(opened[4].mDecodeHandle, block, width, height, sample));

    for (Bitmap bitmap : out) assertArrayEquals(expected, pixels(bitmap));
    assertArrayEquals(expected, pixels(buffer));
    assertArrayEquals(expected, consume(block[0], expected.length));
    for (Options options : opened) {
      assertInts(ints(options.mWidth, options.mHeight), image.width, image.height);
      assertFalse(wasAlive(options.mDecodeHandle));
    }
  }

  @Test
  void onlyAMissingOutputLeavesTheHandleAlive() {
    long handle = handle(JPEG);
    assertEquals(0, nativeDecodeJPEG(handle, null, 160, 120, 1));
    assertEquals(0, DecodeJPEGThumbnailToNativeBuffer(handle, new long[0], 160, 120, 1));
    assertTrue(wasAlive(handle));
    assertEquals(0, nativeDecodeJPEG(handle = handle(JPEG), bitmap(160, 119), 160, 120, 1));
    assertFalse(wasAlive(handle));

    Options options = options();
    options.mDecodeHandle = 1;
    assertEquals(0, nativeCreateDecFileInfo(CAMERA.path(), options, 1));
    assertEquals(0, options.mDecodeHandle);
  }

  @Test
  void aFittedThumbnailHasBlackBorders() {
    long[] block = new long[1];
    assertEquals(1, DecodeJPEGThumbnailToNativeBuffer(handle(JPEG, NV12), block, 80, 80, 2));
    byte[] planes = consume(block[0], 80 * 80 * 2);
    assertInts(ints(planes[0], planes[80 * 80] & 255), 0, 128);
  }

  @Test
  void nativeBuffersAreNeverTooSmall() {
    assertEquals(0, createNativeBuffer(32768, 4, 32768));
    assertEquals(0, createNativeBuffer(8, 0, 8));
    assertEquals(0, createNativeBuffer(-8, 4, -8));
    assertArrayEquals(new byte[3], consume(createNativeBuffer(1, 2, 1), 3));
    assertEquals(1, DestroyMidpointInfo(createNativeBuffer(8, 4, 8)));
    recycleNativeBuffer(0);
  }

  @Test
  void cancelsMayRaceWithTheEndOfADecode() throws InterruptedException {
    AtomicLong current = new AtomicLong();
    Thread canceller = new Thread(() -> {
      for (long handle; (handle = current.get()) != -1;) {
        DecodeCancel(handle);
        RegionMapCancel(handle);
      }
    });
    canceller.start();
    Bitmap out = bitmap(640, 528);
    int cancelled = 0;
    for (int round = 0; round < 40 || (cancelled == 0 && round < 5000); round++) {
      current.set(handle(LARGE_JPEG));
      cancelled += 1 - nativeDecodeJPEG(current.get(), out, 640, 528, 1);
    }
    current.set(-1);
    canceller.join();
    assertTrue(cancelled > 0);
  }

  @Test
  void theConformanceHookAppendsALineAPair() throws Exception {
    String device = "/sdcard/testresult/ConformanceTestResult.txt";
    Bitmap black = bitmap(2, 1), other = bitmap(2, 1);
    other.pixels().put(3, (byte) 255);
    assertTrue(HostSystem.setProperty(device, "/no/such/folder/report"));
    CompareJPEG(black, other, "a", 8, 101, 1, 2, 3, 1);
    assertLogged("resWriter Error!");

    assertTrue(HostSystem.setProperty(device, "report"));
    CompareJPEG(black, black, "a", 8, 101, 1, 2, 3, 1);
    CompareJPEG(black, other, "b", 8, 90, 4, 5, 6, 1);
    CompareJPEG(black, other, "not asked for", 8, 90, 4, 5, 6, 0);
    CompareJPEG(black, other, "too many bytes", 9, 90, 4, 5, 6, 1);
    CompareJPEG(black, null, "no bitmap", 8, 90, 4, 5, 6, 1);
    assertEquals(List.of("a\tDecode Speed : 1ms\tSKIA Speed : 2ms\tPSNR : inf",
                     "b\tEncode Speed : 4 ms\tEncode Quality : 90\tOrigin File Size : 5 Bytes\t"
                         + "Encode File Size : 6 Bytes\tPSNR : 9.030900"),
        Files.readAllLines(Path.of("report")));
  }
}
