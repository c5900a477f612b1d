package com.nalvosoft.tests;

import static com.nalvosoft.images.NalvoBitmapRegionDecoderNative.*;
import static com.nalvosoft.tests.Image.*;
import static org.junit.jupiter.api.Assertions.*;

import android.graphics.Bitmap;
import android.graphics.BitmapFactory;
import android.graphics.BitmapRegionDecoder;
import android.graphics.Rect;
import com.nalvosoft.images.NalvoBitmapRegionDecoderInternal;
import com.nalvosoft.images.NxBitmapFactory.Options;
import java.io.ByteArrayOutputStream;
import java.lang.ref.WeakReference;
import java.nio.ByteBuffer;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

/** The library's own region decoder class. */
class RegionDecoderTest extends Harness {
  static long open(Image image, boolean fromFile, int type) {
    Options options = options();
    NalvoBitmapRegionDecoderInternal decoder = fromFile
        ? nativeNewInstance(image.path(), null, options)
        : nativeNewInstanceBuffer(image.padded(), OFFSET, image.length(), null, options);
    assertInts(
        ints(decoder.mType, options.outWidth, options.outHeight), type, image.width, image.height);
    assertEquals(type == 1 ? decoder.mHandle : 0, options.mDecodeHandle);
    return decoder.mHandle;
  }

  @ParameterizedTest
  @CsvSource({"JPEG,true", "JPEG,false", "PROGRESSIVE,false"})
  void jpegRegionsEqualTheCrop(Image image, boolean fromFile) {
    long handle = open(image, fromFile, 1);
    assertInts(ints(nativeGetWidth(handle), nativeGetHeight(handle)), 160, 120);
    byte[] inside = crop(image, 21, 35, 64, 48), overhanging = crop(image, -8, 100, 64, 48);

    Bitmap out = nativeCreateBitmap(handle, 0, 64, 48, 5);
    assertEquals(1, nativeDoDecodeRegionEx(out, handle, -8, 100, 64, 48, 0, 1));
    assertArrayEquals(overhanging, pixels(out));
    assertEquals(1, nativeDoDecodeRegion(out, handle, 21, 35, 64, 48, 0, 1));
    assertArrayEquals(inside, pixels(out));
    assertArrayEquals(overhanging, pixels(nativeDoDecodeRegionEx2(handle, -8, 100, 64, 48, 0, 1)));
    assertArrayEquals(crop(Probe.decode(image.bytes(), RGB565, 1), 160, 2, 21, 35, 64, 48),
        pixels(nativeDoDecodeRegion2(handle, 21, 35, 64, 48, 1, 1)));

    ByteBuffer buffer = buffer(inside.length);
    assertEquals(1, nativeDoDecodeRegionToBuffer(buffer, handle, 21, 35, 64, 48, 0, 1));
    assertArrayEquals(inside, pixels(buffer));
    long[] block = new long[1];
    assertEquals(1, nativeDoDecodeRegionExToNativeBuffer(block, handle, -8, 100, 64, 48, 0, 1));
    assertArrayEquals(overhanging, consume(block[0], overhanging.length));
    // A reduced tile is cut from the picture that a whole decode makes at that scale.
    byte[] half = Probe.decode(image.bytes(), RGBA, 2);
    assertArrayEquals(half, pixels(nativeDoDecodeRegion2(handle, 0, 0, 80, 60, 0, 2)));
    assertArrayEquals(crop(half, 80, 4, 13, 21, 40, 30),
        pixels(nativeDoDecodeRegion2(handle, 13, 21, 40, 30, 0, 2)));
    assertInts(ints(nativeClean(handle), nativeClean(handle)), 1, 0);
  }

  static byte weigh(byte[] rgba, int pixel, int red, int green, int blue, int offset) {
    int at = 4 * pixel;
    int sum = red * (rgba[at] & 255) + green * (rgba[at + 1] & 255) + blue * (rgba[at + 2] & 255);
    return (byte) (Math.floorDiv(sum, 256) + offset);
  }

  @ParameterizedTest
  @CsvSource({"4,2", "3,3", "1,1", "33,17"})
  void i420FollowsItsFormula(int width, int height) {
    byte[] rgba = crop(JPEG, 50, 40, width, height);
    ByteArrayOutputStream y = new ByteArrayOutputStream(), u = new ByteArrayOutputStream(),
                          v = new ByteArrayOutputStream();
    for (int i = 0; i < width * height; i++) {
      y.write(weigh(rgba, i, 66, 129, 25, 16));
      if (i / width % 2 != 0 || i % width % 2 != 0) {
        continue;
      }
      u.write(weigh(rgba, i, -38, -74, 112, 128));
      v.write(weigh(rgba, i, 112, -94, -18, 128));
    }
    byte[] expected = join(y.toByteArray(), u.toByteArray(), v.toByteArray());
    long handle = open(JPEG, false, 1);
    long[] block = new long[1];
    assertEquals(1, nativeDoDecodeRegionToNativeBuffer(block, handle, 50, 40, width, height, 1, 1));
    assertArrayEquals(expected, consume(block[0], expected.length));
    nativeClean(handle);
  }

  @ParameterizedTest
  @ValueSource(booleans = {true, false})
  void pngRegionsEqualTheCrop(boolean fromFile) {
    long handle = open(PNG, fromFile, 3);
    assertInts(ints(nativeGetPNGWidth(handle), nativeGetPNGHeight(handle)), 160, 120);
    Bitmap out = nativeCreateBitmap(handle, 1, 64, 48, 5);
    assertEquals(1, nativeDoDecodeRegionPNGEx(out, handle, 120, -3, 64, 48, 0, 1));
    assertArrayEquals(crop(PNG, 120, -3, 64, 48), pixels(out));
    assertEquals(0, nativeDoDecodeRegionPNG(out, handle, 21, 35, 64, 48, 1, 1));
    assertArrayEquals(crop(PNG, 21, 35, 64, 48), pixels(out));
    assertEquals(0, nativeDoDecodeRegionPNG(out, handle, 0, 0, 128, 96, 0, 2));
    assertEquals(-1, nativeDoDecodeRegionPNG(out, handle, 120, 0, 64, 48, 0, 1));
    assertEquals(-1, nativeDoDecodeRegionPNG(out, handle, 0, 0, 65, 48, 0, 1));
    assertInts(
        ints(nativePNGClean(handle), nativePNGClean(handle), nativeGetPNGWidth(handle)), 1, 0, -1);
  }

  /** Only a live index gets a bitmap; a null one gets one without a colour space. */
  @Test
  void aPngBitmapNeedsALiveIndex() {
    long png = open(PNG, false, 3), jpeg = open(JPEG, false, 1);
    assertNotNull(nativeCreateBitmap(png, 1, 8, 8, 5));
    assertNotNull(nativeCreateBitmap(0, 1, 8, 8, 5));
    assertLogged("Illegal handle");
    assertEquals(1, nativePNGClean(png));
    for (long value : new long[] {png, jpeg, png + 8, 0x7654321L}) {
      assertNull(nativeCreateBitmap(value, 1, 8, 8, 5), Long.toHexString(value));
    }
    assertEquals(1, nativeClean(jpeg));
  }

  @Test
  void refusals() {
    assertNull(nativeNewInstance(NARROW_PNG.path(), null, options()));
    assertLogged("Image File is not JPEG");
    assertNull(nativeNewInstanceBuffer(PNG.bytes(), 0, PNG.length() / 2, null, options()));

    long handle = open(JPEG, false, 1);
    assertNull(nativeCreateBitmap(handle, 0, 8, 8, RGBA));
    assertEquals(-1, nativeDoDecodeRegion(bitmap(64, 48), handle, 100, 0, 64, 48, 0, 1));
    assertEquals(-1, nativeDoDecodeRegion(bitmap(64, 48), handle, 0, 0, 64, 48, 0, 0));
    assertEquals(-1,
        nativeDoDecodeRegionEx(
            nativeCreateBitmap(handle, 0, 64, 48, 3), handle, 0, 0, 64, 48, 0, 1));
    assertEquals(0, nativeDoDecodeRegionExToNativeBuffer(new long[0], handle, 0, 0, 8, 8, 0, 1));
    assertLogged("nativeDoDecodeRegionExToNativeBuffer : nativeHandleArray is wrong !");
    assertNull(nativeDoDecodeRegionEx2(handle, 160, 0, 8, 8, 0, 1));
    assertTrue(lastBitmap().isRecycled());
    nativeClean(handle);
  }

  @ParameterizedTest
  @ValueSource(booleans = {true, false})
  void aDelegateForwardsToThePlatform(boolean fromFile) throws InterruptedException {
    setApiLevel(28);
    long handle = fromFile
        ? nativeNewInstance(ICC_PNG.path(), null, options()).mHandle
        : nativeNewInstanceBuffer(ICC_JPEG.padded(), OFFSET, ICC_JPEG.length(), null, options())
              .mHandle;
    assertInts(ints(nativeGetWidth(handle), nativeGetHeight(handle)), 160, 120);
    assertSize(30, 20, nativeDoDecodeRegion2(handle, 5, 6, 30, 20, 1, 2));
    BitmapFactory.Options options = (BitmapFactory.Options) calls.get("decodeRegion")[0];
    Rect rect = (Rect) calls.get("decodeRegion")[1];
    assertInts(ints(rect.left, rect.top, rect.right, rect.bottom, options.inSampleSize), 10, 12, 70,
        52, 2);
    assertTrue(options.inPremultiplied && options.inMutable);
    assertEquals(Bitmap.Config.RGB_565, options.inPreferredConfig);

    assertNull(nativeCreateBitmap(handle, 0, 8, 8, 5));
    assertEquals(-1, nativeDoDecodeRegionEx(bitmap(8, 8), handle, 0, 0, 8, 8, 0, 1));
    hooks.put("decodeRegion", () -> false);
    assertNull(nativeDoDecodeRegionEx2(handle, 0, 0, 8, 8, 0, 1));

    assertEquals(1, nativeClean(handle));
    assertTrue(((BitmapRegionDecoder) calls.get("newInstance")[0]).isRecycled());
    WeakReference<Object> decoder = new WeakReference<>(calls.remove("newInstance")[0]);
    System.gc();
    assertNull(decoder.get(), "the global reference is still held");
  }
}
