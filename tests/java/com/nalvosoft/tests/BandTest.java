package com.nalvosoft.tests;

import static com.nalvosoft.images.NalvoBitmapFactory.*;
import static com.nalvosoft.images.NalvoBitmapRegionDecoderNative.*;
import static com.nalvosoft.tests.Image.*;
import static org.junit.jupiter.api.Assertions.*;

import android.graphics.Bitmap;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.util.Arrays;
import java.util.function.ToIntFunction;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.EnumSource;

/** Band-by-band decoding: plain, with margins, into tiles and from mid-points. */
class BandTest extends Harness {
  static final int DONE = 1, MORE = 4, CANCELLED = 6, RECORD = 68;

  static long prepared(Image image, int colorType) {
    long handle = handle(image, colorType);
    int result;
    while ((result = PrepareJPEGFromFileIter(handle, image.width, image.height)) == MORE) {
    }
    assertEquals(DONE, result);
    return handle;
  }

  /** Rows from top - 1 to top + rows, with the image's first and last row repeated. */
  static byte[] withMargins(Image image, int top, int rows) {
    rows = Math.min(rows, image.height - top);
    return join(crop(image, 0, Math.max(top - 1, 0), image.width, 1),
        crop(image, 0, top, image.width, rows),
        crop(image, 0, Math.min(top + rows, image.height - 1), image.width, 1));
  }

  static void assertStartsWith(byte[] expected, byte[] actual) {
    assertArrayEquals(expected, Arrays.copyOf(actual, expected.length));
  }

  @ParameterizedTest
  @EnumSource(names = {"JPEG", "ODD_JPEG", "PROGRESSIVE"})
  void bandsEqualTheWholeImage(Image image) {
    int width = image.width, height = image.height;
    long handle = prepared(image, RGBA), marginHandle = prepared(image, RGBA);
    for (int top = 0; top < height; top += 32) {
      int rows = Math.min(32, height - top), expected = top + rows < height ? MORE : DONE;
      Bitmap band = bitmap(width, rows), margined = bitmap(width, 34);
      assertEquals(expected, DecodeJPEGFromFileIter(handle, band, width, height, 1, 32));
      assertArrayEquals(crop(image, 0, top, width, rows), pixels(band));
      assertEquals(expected, DecodeJPEGFromFileIter4BDX(marginHandle, margined, width, height, 1));
      assertStartsWith(withMargins(image, top, 32), pixels(margined));
    }
    assertFalse(wasAlive(handle));
    assertFalse(wasAlive(marginHandle));
  }

  @ParameterizedTest
  @CsvSource({"7,0", "19,0", "2,0", "7,2", "2,2"})
  void aWholeImageOutputMayMoveBetweenBands(int colorType, int mode) {
    byte[] expected = Probe.decode(ODD_JPEG.bytes(), colorType, 1);
    long handle = prepared(ODD_JPEG, colorType);
    ByteBuffer out = buffer(expected.length);
    while (DecodeJPEGFromFileIterToBuffer(handle, out, 75, 101, 75, mode, 16) == MORE) {
      out = buffer(expected.length).put(out).clear();
    }
    assertArrayEquals(expected, pixels(out));
  }

  /** Without margins the chroma starts where it would in the whole image of 101 x 75. */
  @ParameterizedTest
  @CsvSource({"19,false,8391", "2,false,9921", "19,true,3040", "2,true,3040", "0,true,3636"})
  void aBandTakesExactlyItsLayout(int colorType, boolean margins, int size) {
    long handle = prepared(ODD_JPEG, colorType);
    ToIntFunction<ByteBuffer> decode = out
        -> margins ? DecodeJPEGFromFileIter4BDXToBuffer(handle, out, 0, 101, 75, 1, 16)
                   : DecodeJPEGFromFileIterToBuffer(handle, out, 16, 101, 75, 1, 16);
    assertEquals(0, decode.applyAsInt(buffer(size - 1)));
    for (int result : ints(MORE, MORE, MORE, MORE, DONE)) {
      assertEquals(result, decode.applyAsInt(buffer(size)));
    }
  }

  @Test
  void refusedOutputsLeaveTheHandleAliveAndACancelEndsIt() {
    long handle = prepared(JPEG, RGBA);
    assertEquals(0, DecodeJPEGFromFileIter(handle, bitmap(160, 119), 160, 120, 0, 32));
    assertLogged("DecodeJPEGFromFileIter Iteration Buffer Height is error #3 : 120 119");
    assertEquals(0, DecodeJPEGFromFileIterToBuffer(handle, buffer(1 << 20), 31, 160, 120, 1, 32));
    assertLogged("DecodeJPEGFromFileIterToBuffer Iteration Buffer Height is error #2 : 32 31");
    assertEquals(0, DecodeJPEGFromFileIter4BDX(handle, bitmap(160, 34), 160, 120, 0));
    assertLogged("use FullBuffer is not supported is error #3 : 120 32");
    assertEquals(0, DecodeJPEGFromFileIter(handle, bitmap(159, 32), 160, 120, 1, 32));
    assertEquals(0, DecodeJPEGFromFileIter(handle, bitmap(160, 32), 160, 120, 1, -2));
    assertEquals(0, DecodeJPEGFromFileIter4BDX(handle, bitmap(160, 2), 160, 120, 1));
    assertEquals(0, DecodeJPEGFromFileIter4BDX(handle, bitmap(160, 33), 160, 120, 1));
    assertEquals(0,
        DecodeJPEGFromFileIter4BDXToBuffer(handle, buffer(160 * 34 * 4 - 1), 0, 160, 120, 1, 32));
    for (int rows : ints(31, 0)) {
      assertEquals(
          0, DecodeJPEGFromFileIter4BDXToBuffer(handle, buffer(1 << 20), 0, 160, 120, 1, rows));
      assertEquals(0,
          DecodeJPEGFromFileIter4BDXToNativeBufferArray(
              handle, 1, 160, 120, new long[2], 80, rows, 0));
    }

    assertEquals(MORE, DecodeJPEGFromFileIter(handle, bitmap(160, 32), 160, 120, 1, 32));
    DecodeCancel(handle);
    assertEquals(CANCELLED, DecodeJPEGFromFileIter(handle, bitmap(160, 32), 160, 120, 1, 32));
    assertFalse(wasAlive(handle));
  }

  @Test
  void mode3LeavesARegionMap() {
    long handle = prepared(JPEG, RGBA);
    ByteBuffer out = buffer(160 * 34 * 4);
    while (DecodeJPEGFromFileIter4BDXToBuffer(handle, out, 0, 160, 120, 3, 32) == MORE) {
    }
    assertEquals(handle, nativeNewInstanceWithOpt(null, handle).mHandle);
    assertArrayEquals(
        crop(JPEG, 40, 50, 64, 48), pixels(nativeDoDecodeRegion2(handle, 40, 50, 64, 48, 0, 1)));
    assertEquals(DONE, AbortJPEGFromFileIter(handle));

    assertNull(nativeNewInstanceWithOpt(null, handle = handle(JPEG)));
    assertEquals(3, AbortJPEGFromFileIter(handle));
  }

  @Test
  void tilesOverlapByTheirMarginsAndTheLastTakesTheRest() {
    long handle = prepared(JPEG, RGBA), whole = createNativeBuffer(160, 4, 120);
    int[][] columns = {{0, 41}, {39, 42}, {79, 81}};
    for (int top = 0; top < 120; top += 64) {
      long[] tiles = {whole, top, 0};
      assertEquals(top == 0 ? MORE : DONE,
          DecodeJPEGFromFileIter4BDXToNativeBufferArray(handle, 1, 160, 120, tiles, 40, 64, 0));
      byte[] band = withMargins(JPEG, top, 64);
      for (int i = 0; i < tiles.length; i++) {
        assertArrayEquals(crop(band, 160, 4, columns[i][0], 0, columns[i][1], 66),
            consume(tiles[i], columns[i][1] * 66 * 4));
      }
    }
    assertArrayEquals(JPEG.rgba(), consume(whole, 160 * 120 * 4));
    assertTrue(wasAlive(handle));
  }

  @Test
  void nv12TilesKeepTheirChromaPairs() {
    byte[] image = Probe.decode(ODD_JPEG.bytes(), NV12, 1);
    byte[] chroma = Arrays.copyOfRange(image, 101 * 75, image.length);
    long handle = prepared(ODD_JPEG, NV12);
    assertEquals(0,
        DecodeJPEGFromFileIter4BDXToNativeBufferArray(handle, 1, 101, 75, new long[2], 51, 16, 0));
    for (int top = 0; top <= 16; top += 16) {
      long[] tiles = new long[2];
      assertEquals(MORE,
          DecodeJPEGFromFileIter4BDXToNativeBufferArray(handle, 1, 101, 75, tiles, 50, 16, 0));
      recycleNativeBuffer(tiles[0]);
      byte[] last = consume(tiles[1], 53 * 20 + 54 * 10);
      if (top > 0) {
        assertArrayEquals(
            join(crop(image, 101, 1, 48, 14, 53, 20), crop(chroma, 102, 1, 48, 7, 54, 10)), last);
      }
    }
    assertEquals(MORE, AbortJPEGFromFileIter(handle));
  }

  static byte[] savedMidPoints(Image image, int count) {
    byte[] array = new byte[4 + RECORD * count];
    Arrays.fill(array, (byte) -1);
    Bitmap out = bitmap(image.width, image.height);
    assertEquals(
        1, DecodeJPEGGetMidpoint(handle(image), out, array, count, image.width, image.height, 1));
    assertArrayEquals(image.rgba(), pixels(out));
    return array;
  }

  @ParameterizedTest
  @CsvSource({"LARGE_JPEG,3", "LARGE_JPEG,5", "JPEG,2"})
  void bandsResumeFromStoredMidPoints(Image image, int count) {
    byte[] saved = savedMidPoints(image, count), stored = join(new byte[9], saved);
    assertEquals(count, GetMidPointCount(stored, 9));
    assertEquals(1, GetMidpoint(stored));
    if (count == 5) {
      assertArrayEquals(new byte[RECORD], Arrays.copyOfRange(saved, 4 + 4 * RECORD, saved.length));
    }

    int width = image.width, height = image.height, used = Math.min(count, 4);
    long handle = handle(image);
    assertEquals(DONE, PrepareJPEGFromFileIterMidpoint(handle, stored, 9, width, height));
    ByteBuffer out = buffer(width * 18 * 4);
    for (int point = used; point >= 1; point--) {
      int top = (int) GetJPEGMidPoint(handle, 1, point);
      assertTrue(top > 0);
      assertEquals(MORE,
          DecodeJPEGFromFileIter4BDXToBufferMidpoint(
              handle, out, point + 1, 0, width, height, 1, 16));
      assertArrayEquals(
          crop(image, 0, top, width, 17), crop(pixels(out), width, 4, 0, 1, width, 17));
    }
    assertEquals(0,
        DecodeJPEGFromFileIter4BDXToBufferMidpoint(handle, out, used + 2, 0, width, height, 1, 16));
    assertFalse(wasAlive(handle));
  }

  /** An all-zero record stands for a slot that was never filled. */
  @Test
  void anEmptyRecordIsNoMidPoint() {
    byte[] saved = savedMidPoints(LARGE_JPEG, 3);
    Arrays.fill(saved, 4 + RECORD, 4 + 2 * RECORD, (byte) 0);
    long handle = handle(LARGE_JPEG);
    assertEquals(DONE, PrepareJPEGFromFileIterMidpoint(handle, saved, 0, 640, 528));
    assertEquals(0, GetJPEGMidPoint(handle, 1, 2));
    int top = (int) GetJPEGMidPoint(handle, 1, 3);
    assertTrue(top > 0);
    ByteBuffer out = buffer(640 * 18 * 4);
    assertEquals(
        MORE, DecodeJPEGFromFileIter4BDXToBufferMidpoint(handle, out, 4, 0, 640, 528, 1, 16));
    assertArrayEquals(crop(LARGE_JPEG, 0, top, 640, 17), crop(pixels(out), 640, 4, 0, 1, 640, 17));
    assertEquals(0, DecodeJPEGFromFileIter4BDXToBufferMidpoint(handle, out, 3, 0, 640, 528, 1, 16));
    assertFalse(wasAlive(handle));
  }

  @Test
  void aProgressiveImageHasNoMidPointsAndIsPreparedInSteps() {
    byte[] saved = savedMidPoints(PROGRESSIVE, 2);
    assertArrayEquals(new byte[saved.length], saved);
    saved[0] = 2;
    long handle = handle(PROGRESSIVE);
    int steps = 1;
    while (PrepareJPEGFromFileIterMidpoint(handle, saved, 0, 160, 120) == MORE) steps++;
    assertTrue(steps > 1);
    assertEquals(MORE, AbortJPEGFromFileIter(handle));
  }

  /** The count, then the first record's source size, width, read position, bit count and rows. */
  @ParameterizedTest
  @CsvSource(
      {"0,6", "0,3", "0,-1", "4,1", "8,161", "12,2000000000", "36,33", "36,-1", "52,120", "56,8"})
  void
  forgedMidPointsAreRefused(int offset, int value) {
    byte[] forged = savedMidPoints(JPEG, 2);
    ByteBuffer.wrap(forged).order(ByteOrder.LITTLE_ENDIAN).putInt(offset, value);
    long handle = handle(JPEG);
    assertEquals(0, PrepareJPEGFromFileIterMidpoint(handle, forged, 0, 160, 120));
    assertFalse(wasAlive(handle));
  }
}
