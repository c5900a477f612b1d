package com.nalvosoft.tests;

import static com.nalvosoft.images.NalvoBitmapFactory.*;
import static com.nalvosoft.tests.Image.*;
import static org.junit.jupiter.api.Assertions.*;

import android.graphics.Bitmap;
import com.nalvosoft.images.NalvoBitmapRegionDecoderNative;
import com.nalvosoft.images.NxBitmapFactory.Options;
import java.nio.ByteBuffer;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** The factory's whole and partial decodes, and its questions about an image. */
class FactoryDecodeTest extends Harness {
  @ParameterizedTest
  @CsvSource({"JPEG,7,1", "JPEG,0,3", "ODD_JPEG,7,2", "LARGE_JPEG,7,1", "PROGRESSIVE,7,1",
      "PNG,7,1", "PNG,0,2", "GIF,7,1", "BMP,0,2", "WBMP,7,1"})
  void
  bitmapsEqualTheCInterface(Image image, int colorType, int sampleSize) {
    byte[] expected = Probe.decode(image.bytes(), colorType, sampleSize);
    Options options = options(colorType, sampleSize);
    options.inPremultiplied = false;
    Bitmap bitmap = nativeDecodeFile(image.path(), options);
    assertArrayEquals(expected, pixels(bitmap));
    assertFalse(bitmap.isPremultiplied());
    assertInts(ints(options.mWidth, options.mHeight, options.outWidth, options.outHeight),
        image.width, image.height, image.width, image.height);
    assertEquals(image.mimeType, options.outMimeType);
    assertArrayEquals(expected,
        pixels(nativeDecodeByteArray(
            image.padded(), OFFSET, image.length(), options(colorType, sampleSize))));
  }

  @ParameterizedTest
  @CsvSource({"ODD_JPEG,7", "ODD_JPEG,3", "ODD_JPEG,2", "ODD_JPEG,19", "BMP,8"})
  void buffersTakeExactlyTheirColorType(Image image, int colorType) {
    byte[] expected = Probe.decode(image.bytes(), colorType, 1);
    ByteBuffer ofFile = buffer(expected.length), ofArray = buffer(expected.length);
    assertEquals(1, nativeDecodeFileToBuffer(image.path(), ofFile, options(colorType, 1)));
    assertEquals(1,
        nativeDecodeByteArrayToBuffer(
            image.padded(), ofArray, OFFSET, image.length(), options(colorType, 1)));
    assertArrayEquals(expected, pixels(ofFile));
    assertArrayEquals(expected, pixels(ofArray));
    assertEquals(0,
        nativeDecodeFileToBuffer(image.path(), buffer(expected.length - 1), options(colorType, 1)));
  }

  @Test
  void aPictureOnePixelWideHasTheBlocksOfItsScale() {
    // The region decoder takes its blocks at 1/8 and steps over every other one.
    long handle = RegionDecoderTest.open(NARROW_JPEG, true, 1);
    byte[] expected =
        pixels(NalvoBitmapRegionDecoderNative.nativeDoDecodeRegion2(handle, 0, 0, 1, 3, 0, 16));
    assertEquals(1, NalvoBitmapRegionDecoderNative.nativeClean(handle));
    Bitmap bitmap = nativeDecodeFile(NARROW_JPEG.path(), options(RGBA, 16));
    assertSize(1, 3, bitmap);
    assertArrayEquals(expected, pixels(bitmap));
  }

  static Options oriented(int colorType) {
    Options options = options(colorType, 1);
    options.orientation = APPLY_ORIENTATION;
    return options;
  }

  @ParameterizedTest
  @CsvSource({"TURNED_90,1,7,4", "TURNED_180,2,7,4", "TURNED_270,3,0,2"})
  void anOrientedDecodeEqualsTheTurnedPlainOne(Image image, int turns, int colorType, int size) {
    byte[] expected = pixels(nativeDecodeFile(image.path(), oriented(colorType)));
    assertArrayEquals(expected, pixels(nativeDecodeFile2(image.path(), options(colorType, 1))));
    for (int i = 0; i < turns; i++) expected = turn(expected, i % 2 == 0 ? 160 : 120, size);

    Options options = oriented(colorType);
    Bitmap bitmap = nativeDecodeByteArray2(image.bytes(), 0, image.length(), options);
    assertArrayEquals(expected, pixels(bitmap));
    assertEquals(turns == 2 ? 160 : 120, bitmap.getWidth());
    assertInts(ints(options.outWidth, options.mHeight), bitmap.getWidth(), bitmap.getHeight());
    ByteBuffer out = buffer(expected.length);
    assertEquals(1, nativeDecodeFileToBuffer(image.path(), out, oriented(colorType)));
    assertArrayEquals(expected, pixels(out));
  }

  @Test
  void aTurnThatIsRefusedFailsTheDecode() {
    int planar422 = 3;
    ByteBuffer out = buffer(160 * 120 * 2);
    assertEquals(1, nativeDecodeFileToBuffer(JPEG.path(), out, oriented(planar422)));
    assertEquals(0, nativeDecodeFileToBuffer(TURNED_90.path(), out, oriented(planar422)));
  }

  static Options sized(int width, int height, int sampleSize) {
    Options options = options(RGBA, sampleSize);
    options.mWidth = width;
    options.mHeight = height;
    return options;
  }

  @Test
  void aRequestedSizeHoldsOverTheSampleSize() {
    assertArrayEquals(Probe.decodeJpeg(JPEG.bytes(), RGBA, 100, 75),
        pixels(nativeDecodeFile(JPEG.path(), sized(100, 75, 2))));
    assertArrayEquals(pixels(nativeDecodeFile(PNG.path(), sized(20, 15, 1))),
        pixels(nativeDecodeFile(PNG.path(), sized(20, 15, 2))));
    assertSize(50, 60, nativeDecodeFile(JPEG.path(), sized(50, 0, 2)));
    assertNull(nativeDecodeFile(JPEG.path(), sized(30001, 1, 1)));
    assertLogged("6 NxBitmapDecoder: not supported decoding size");
  }

  @Test
  void boundsAndInformation() {
    Options bounds = options();
    bounds.inJustDecodeBounds = true;
    assertNull(nativePartialDecodeFile(PNG.path(), 0, 0, 8, 8, bounds));
    assertInts(ints(bounds.outWidth, bounds.outHeight, bounds.mWidth), 160, 120, 0);
    assertEquals("image/png", bounds.outMimeType);

    Options any = options(), jpeg = options();
    assertEquals(1, nativeGetImageInfoFromBuffer(GIF.padded(), OFFSET, GIF.length(), any));
    assertEquals("image/gif", any.outMimeType);
    assertEquals(1, nativeGetImageInfoFromFile(NARROW_PNG.path(), any));
    assertInts(ints(any.mWidth, any.outHeight), 15, 200);
    assertEquals(0, GetImageInfoFromBuffer(GIF.bytes(), 0, GIF.length(), jpeg));
    assertLogged("Buffered input isn't a jpeg file");
    assertEquals(1, GetImageInfoFromFile(ODD_JPEG.path(), jpeg));
    assertInts(ints(jpeg.mWidth, jpeg.mHeight, jpeg.outWidth), 101, 75, 0);

    int[] range = {-1, -1};
    assertEquals(0, GetJpegOffsetFromORWFile(JPEG.path(), range));
    assertEquals(0, GetJpegOffsetFromORWBuffer(JPEG.bytes(), 0, JPEG.length(), range));
    assertInts(range, -1, -1);
  }

  @Test
  void failuresAreLoggedAndLeaveNoBitmap() {
    assertNull(nativeDecodeFile("/no/such/file", options()));
    assertLogged("6 NxBitmapDecoder: Error : can't file open in getFileSize : /no/such/file");
    assertNull(nativeDecodeFile(CAMERA.path(), options()));
    assertLogged("not supported file type");
    assertNull(nativeDecodeFile(JPEG.path(), options(8, 1)));
    assertLogged("createBitmap fail");
    hooks.put("lockPixels", () -> false);
    assertNull(nativeDecodeFile(JPEG.path(), options()));
    assertLogged("DecodeJPEGFromFile : AndroidBitmap_lockPixels() failed ! error=-2");
    assertTrue(lastBitmap().isRecycled());
    throwIn("createBitmap");
    assertThrows(IllegalStateException.class, () -> nativeDecodeFile(JPEG.path(), options()));
  }

  @ParameterizedTest
  @CsvSource({"32,16,64,48", "13,7,51,33", "120,100,64,48"})
  void everyPartialDecodeEqualsTheCrop(int x, int y, int width, int height) {
    byte[] expected = crop(JPEG, x, y, width, height), data = JPEG.padded();
    int length = JPEG.length();
    assertArrayEquals(
        expected, pixels(nativePartialDecodeFile(JPEG.path(), x, y, width, height, options())));
    assertArrayEquals(expected,
        pixels(nativePartialDecodeByteArray(data, OFFSET, length, x, y, width, height, options())));

    ByteBuffer[] buffers = {buffer(expected.length), buffer(expected.length)};
    Bitmap[] pool = {bitmap(width, height), bitmap(width, height)};
    assertEquals(1,
        nativePartialDecodeByteArrayToBuffer(
            data, buffers[0], OFFSET, length, x, y, width, height, options()));
    assertEquals(1,
        nativePartialDecodeByteArrayToBufferForBitmapPool(
            data, pool[0], OFFSET, length, x, y, width, height, options()));
    assertEquals(1, PartialDecodeJPEGToBuffer(handle(JPEG), buffers[1], x, y, width, height, 1));
    assertEquals(1, PartialDecodeJPEGFromFile(handle(JPEG), pool[1], x, y, width, height, 1));
    for (ByteBuffer buffer : buffers) assertArrayEquals(expected, pixels(buffer));
    for (Bitmap bitmap : pool) assertArrayEquals(expected, pixels(bitmap));
  }

  @Test
  void aPartialRectangleIsCutAndSampled() {
    assertSize(80, 20, nativePartialDecodeFile(JPEG.path(), -10, 0, 5000, 41, options(RGBA, 2)));
    assertNull(nativePartialDecodeFile(JPEG.path(), 160, 0, 16, 16, options()));
    assertNull(nativePartialDecodeFile(JPEG.path(), 8, 0, 1, 16, options(RGBA, 2)));
    assertLogged("incorrect rect size - x : 4, y : 0, w : 0, h : 8");
    assertEquals(0, PartialDecodeJPEGToBuffer(handle(JPEG), buffer(1 << 12), 0, 0, 16, 16, 0));
    assertLogged("Width and Height coudn't be Zero");
  }
}
