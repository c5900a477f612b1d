package com.nalvosoft.tests;

import static com.nalvosoft.tests.Image.*;
import static com.tav.orvinta.gallery.decoder.NalvoCodecInterface.*;
import static com.tav.orvinta.gallery.decoder.regiondecoder.NalvoCodecRegionDecoder.*;
import static org.junit.jupiter.api.Assertions.*;

import android.graphics.Bitmap;
import android.graphics.BitmapFactory;
import android.graphics.Rect;
import com.tav.orvinta.gallery.decoder.NalvoCodecMetadata;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.EnumSource;
import org.junit.jupiter.params.provider.ValueSource;

/** The gallery's two classes, on the library's own decoders. */
class GalleryTest extends Harness {
  @ParameterizedTest
  @CsvSource({"LARGE_JPEG,7,1", "ODD_JPEG,0,3", "PNG,7,2", "GIF,0,1", "BMP,7,1", "WBMP,7,1",
      "CAMERA,7,1", "CAMERA,0,3", "OVERHANGING,7,1"})
  void
  theFourDecodesEqualTheCInterface(Image image, int colorType, int sampleSize) {
    byte[] expected = Probe.decode(image.bytes(), colorType, sampleSize), data = image.padded();
    BitmapFactory.Options options = platformOptions(colorType, sampleSize);
    assertArrayEquals(expected, pixels(nativeDecodeFile(image.path(), options)));
    assertArrayEquals(expected, pixels(nativeDecodeFileST(image.path(), options)));
    assertArrayEquals(
        expected, pixels(nativeDecodeByteArray(data, OFFSET, image.length(), options)));
    assertArrayEquals(
        expected, pixels(nativeDecodeByteArrayST(data, OFFSET, image.length(), options)));
    assertInts(ints(options.outWidth, options.outHeight), image.width, image.height);
  }

  @Test
  void sampleSizesAndConfigs() {
    assertSize(160, 120, nativeDecodeFile(JPEG.path(), platformOptions(RGBA, 0)));
    assertSize(88, 60,
        nativeDecodeByteArray(CAMERA.bytes(), 0, CAMERA.length(), platformOptions(RGBA, -2)));
    assertNull(nativeDecodeFile(CAMERA.path(), platformOptions(RGBA, -2)));
    assertLogged("6 NxBitampFactory: not supported decoding size - width : -44, height : -30");
    BitmapFactory.Options options = platformOptions();
    for (Bitmap.Config config : new Bitmap.Config[] {Bitmap.Config.ALPHA_8, null}) {
      options.inPreferredConfig = config;
      assertNull(nativeDecodeFile(JPEG.path(), options));
    }
  }

  @Test
  void anOfferedBitmapIsReusedWhenItSuitsAndIsNeverRecycled() {
    BitmapFactory.Options options = platformOptions();
    options.inBitmap = bitmap(100, 200);
    assertSame(options.inBitmap, nativeDecodeFile(JPEG.path(), options));
    assertSize(160, 120, options.inBitmap);
    assertArrayEquals(JPEG.rgba(), pixels(options.inBitmap));

    for (Bitmap unsuitable :
        List.of(bitmap(160, 119), Bitmap.createBitmap(400, 400, Bitmap.Config.RGB_565))) {
      options.inBitmap = unsuitable;
      assertNotSame(unsuitable, nativeDecodeFile(JPEG.path(), options));
    }
    options.inBitmap = bitmap(200, 200);
    throwIn("reconfigure");
    assertThrows(IllegalStateException.class, () -> nativeDecodeFile(JPEG.path(), options));

    hooks.put("lockPixels", () -> false);
    options.inBitmap = bitmap(160, 120);
    assertNull(nativeDecodeFile(JPEG.path(), options));
    assertFalse(options.inBitmap.isRecycled());
    assertNull(nativeDecodeFile(JPEG.path(), platformOptions()));
    assertTrue(lastBitmap().isRecycled());
  }

  @Test
  void aCropThatStartsPastTheEdgeFillsNoBitmap() {
    BitmapFactory.Options options = platformOptions();
    options.inBitmap = bitmap(16, 16);
    assertNull(nativeDecodeFile(BEYOND.path(), options));
    assertNull(nativeDecodeByteArrayST(BEYOND.bytes(), 0, BEYOND.length(), options));
    assertEquals(List.of(0, 16), List.of(options.outWidth, options.outHeight));
  }

  /** The decode goes on reading the file that it measured, whatever is renamed over its name. */
  @ParameterizedTest
  @CsvSource({"JPEG,LARGE_JPEG", "NARROW_PNG,PNG", "OVERHANGING,CAMERA", "CAMERA,OVERHANGING"})
  void aFileReplacedAfterItWasMeasuredGivesTheMeasuredPicture(Image before, Image after)
      throws IOException {
    Path file = Files.write(Path.of("changing"), before.bytes());
    Path replacement = Files.write(Path.of("replacement"), after.bytes());
    hooks.put("createBitmap", () -> replacement.toFile().renameTo(file.toFile()));
    assertArrayEquals(Probe.decode(before.bytes(), RGBA, 1),
        pixels(nativeDecodeFile(file.toString(), platformOptions())));
  }

  @ParameterizedTest
  @ValueSource(ints = {1, 2, 8})
  void aJpegThatLacksOnlyItsEndMarkerDecodesAsTheWholeFile(int sampleSize) throws IOException {
    byte[] whole = LARGE_JPEG.bytes();
    byte[] cut = Arrays.copyOf(whole, whole.length - 2);
    Path file = Files.write(Path.of("without-end-marker.jpg"), cut);
    BitmapFactory.Options options = platformOptions(RGBA, sampleSize);
    byte[] expected = pixels(nativeDecodeByteArray(whole, 0, whole.length, options));
    assertArrayEquals(expected, pixels(nativeDecodeFile(file.toString(), options)));
    assertArrayEquals(expected, pixels(nativeDecodeByteArrayST(cut, 0, cut.length, options)));

    Rect bottom = new Rect(320, 400, 640, 528);
    long[] handles = {nativeNewInstance(LARGE_JPEG.path(), platformOptions()),
        nativeNewInstance(file.toString(), platformOptions())};
    byte[][] regions = new byte[2][];
    for (int i = 0; i < 2; ++i) {
      regions[i] = pixels(nativeDecodeRegion(handles[i], bottom, options));
      nativeRecycle(handles[i]);
    }
    assertArrayEquals(regions[0], regions[1]);
  }

  @Test
  void previewAndMetadata() {
    assertSize(48, 32, nativeDecodePreview(CAMERA.path()));
    assertNull(nativeDecodePreview(OVERHANGING.path()));
    assertNull(nativeDecodePreview(JPEG.path()));

    NalvoCodecMetadata metadata = new NalvoCodecMetadata();
    assertEquals(0, nativeParseMetadata("/no/such/file", metadata));
    assertEquals(0, nativeParseMetadataBA(CAMERA.bytes(), 40, metadata));
    assertNull(metadata.make);
    assertEquals(1, nativeParseMetadata(CAMERA.path(), metadata));
    assertEquals("Caméra 📷", metadata.make);
    assertEquals(1, nativeParseMetadataBA(OVERHANGING.bytes(), OVERHANGING.length(), metadata));
    assertInts(ints(metadata.imageWidth, metadata.imageHeight, metadata.cropOriginX,
                   metadata.cropOriginY, metadata.cropSizeWidth, metadata.cropSizeHeight),
        96, 64, 16, 8, 96, 64);
  }

  @ParameterizedTest
  @EnumSource(names = {"JPEG", "PNG", "GIF", "CAMERA"})
  void regionsEqualTheCrop(Image image) {
    BitmapFactory.Options options = platformOptions();
    for (long handle : new long[] {nativeNewInstance(image.path(), options),
             nativeNewInstanceByteArray(image.padded(), OFFSET, image.length(), null)}) {
      assertInts(ints(nativeGetWidth(handle), nativeGetHeight(handle)), options.outWidth,
          options.outHeight);
      assertArrayEquals(crop(image, 10, 20, 40, 30),
          pixels(nativeDecodeRegion(handle, new Rect(10, 20, 50, 50), options)));
      if (image != CAMERA) {
        assertArrayEquals(crop(image, -4, -6, 40, 30),
            pixels(nativeDecodeRegion(handle, new Rect(-4, -6, 36, 24), options)));
      }
      assertSize(
          10, 8, nativeDecodeRegion(handle, new Rect(0, 0, 41, 32), platformOptions(RGB565, 4)));
      for (int sampleSize : new int[] {0, 3}) {
        assertNull(
            nativeDecodeRegion(handle, new Rect(0, 0, 48, 48), platformOptions(RGBA, sampleSize)));
      }
      assertEquals(image == CAMERA ? 0 : 1, nativeRecycle(handle));
      assertInts(ints(nativeRegionCancel(handle), nativeRecycle(handle)), 0, 0);
    }
  }

  @ParameterizedTest
  @EnumSource(names = {"OVERHANGING", "BEYOND"})
  void aDngRegionDecoderShowsThePictureThatItOpened(Image other) throws IOException {
    Path file = Files.write(Path.of("zoomed.dng"), CAMERA.bytes());
    BitmapFactory.Options options = platformOptions();
    long handle = nativeNewInstance(file.toString(), options);
    Rect rect = new Rect(10, 20, 50, 50);
    byte[] expected = crop(CAMERA, 10, 20, 40, 30);
    assertArrayEquals(expected, pixels(nativeDecodeRegion(handle, rect, options)));
    Files.move(
        Files.write(Path.of("saved.dng"), other.bytes()), file, StandardCopyOption.ATOMIC_MOVE);
    assertArrayEquals(expected, pixels(nativeDecodeRegion(handle, rect, options)));
    Files.delete(file);
    assertArrayEquals(expected, pixels(nativeDecodeRegion(handle, rect, options)));
    nativeRecycle(handle);
  }

  @Test
  void aDngTellsItsCropAndCanBeCancelled() {
    long handle = nativeNewInstance(CAMERA.path(), null);
    assertInts(ints(nativeGetCropOriginX(handle), nativeGetCropOriginY(handle),
                   nativeGetCropSizeWidth(handle), nativeGetCropSizeHeight(handle)),
        4, 2, 88, 60);
    assertEquals("Caméra 📷", nativeGetMake(handle));
    assertEquals(1, nativeRegionCancel(handle));
    assertNull(nativeDecodeRegion(handle, new Rect(0, 0, 16, 16), platformOptions()));
    nativeRecycle(handle);
  }
}
