package com.nalvosoft.tests;

import static com.nalvosoft.tests.Image.*;
import static org.junit.jupiter.api.Assertions.*;

import android.graphics.Bitmap;
import android.graphics.BitmapFactory;
import android.graphics.ColorSpace;
import android.graphics.Rect;
import com.nalvosoft.host.HostSystem;
import com.nalvosoft.images.NalvoBitmapFactory;
import com.nalvosoft.images.NalvoBitmapRegionDecoderInternal;
import com.nalvosoft.images.NalvoBitmapRegionDecoderNative;
import com.nalvosoft.images.NxBitmapFactory.Options;
import com.tav.orvinta.gallery.decoder.NalvoCodecInterface;
import com.tav.orvinta.gallery.decoder.regiondecoder.NalvoCodecRegionDecoder;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** Which images Android's own decoders get, with which options, and what Java sees of a throw. */
class PlatformRoadTest extends Harness {
  static Bitmap galleryDecode(String form, Image image, BitmapFactory.Options options) {
    switch (form) {
      case "File":
        return NalvoCodecInterface.nativeDecodeFile(image.path(), options);
      case "FileST":
        return NalvoCodecInterface.nativeDecodeFileST(image.path(), options);
      case "Array":
        return NalvoCodecInterface.nativeDecodeByteArray(
            image.padded(), OFFSET, image.length(), options);
      default:
        return NalvoCodecInterface.nativeDecodeByteArrayST(
            image.padded(), OFFSET, image.length(), options);
    }
  }

  boolean wasCalled(String method) {
    return calls.remove(method) != null;
  }

  static BitmapFactory.Options offering(ColorSpace space) {
    BitmapFactory.Options options = platformOptions();
    options.inBitmap = Bitmap.createBitmap(160, 120, Bitmap.Config.ARGB_8888, true, space);
    return options;
  }

  /** A progressive image of 160 x 120 needs 300 kB. */
  @ParameterizedTest
  @CsvSource(
      {"ICC_JPEG,27,999,false", "ICC_JPEG,28,0,true", "JPEG,28,999,false", "ICC_PNG,28,0,true",
          "PNG,28,999,false", "ICC_PROGRESSIVE,28,300,true", "ICC_PROGRESSIVE,28,299,false"})
  void
  everyClassRoutesAlike(Image image, int apiLevel, int memory, boolean byPlatform)
      throws Exception {
    setApiLevel(apiLevel);
    Files.writeString(Path.of("meminfo"), "a 1 kB\nb 1 kB\nc " + memory + " kB\nd 1 kB\ne 0 kB\n");
    assertTrue(HostSystem.setProperty("/proc/meminfo", "meminfo"));

    assertSize(160, 120, galleryDecode("File", image, platformOptions()));
    assertEquals(byPlatform, wasCalled("decodeFile"));
    assertSize(160, 120,
        NalvoBitmapFactory.nativeDecodeByteArray(
            image.padded(), OFFSET, image.length(), options()));
    assertEquals(byPlatform, wasCalled("decodeByteArray"));

    NalvoBitmapRegionDecoderInternal regions =
        NalvoBitmapRegionDecoderNative.nativeNewInstance(image.path(), null, options());
    assertEquals(byPlatform, wasCalled("newInstance"));
    assertEquals(1,
        regions.mType == 1 ? NalvoBitmapRegionDecoderNative.nativeClean(regions.mHandle)
                           : NalvoBitmapRegionDecoderNative.nativePNGClean(regions.mHandle));

    BitmapFactory.Options options = platformOptions();
    long handle = NalvoCodecRegionDecoder.nativeNewInstanceByteArray(
        image.padded(), OFFSET, image.length(), options);
    assertInts(ints(options.outWidth, NalvoCodecRegionDecoder.nativeGetHeight(handle)), 160, 120);
    assertSize(
        8, 4, NalvoCodecRegionDecoder.nativeDecodeRegion(handle, new Rect(1, 1, 9, 5), options));
    assertEquals(byPlatform, wasCalled("decodeRegion"));
    assertEquals(1, NalvoCodecRegionDecoder.nativeRecycle(handle));
  }

  @Test
  void theLibraryAnswersForBoundsAndStandsInAfterARefusal() {
    setApiLevel(28);
    BitmapFactory.Options bounds = platformOptions();
    bounds.inJustDecodeBounds = true;
    assertNull(galleryDecode("File", ICC_JPEG, bounds));
    assertEquals(160, bounds.outWidth);
    BitmapFactory.Options srgb = offering(ColorSpace.SRGB), wide = offering(ColorSpace.DISPLAY_P3),
                          none = offering(null);
    assertSame(srgb.inBitmap, galleryDecode("File", JPEG, srgb));
    assertSame(none.inBitmap, galleryDecode("File", JPEG, none));
    assertFalse(wasCalled("decodeFile"));

    hooks.put("decodeFile", () -> false);
    assertNull(galleryDecode("File", ICC_JPEG, platformOptions()));
    assertSame(srgb.inBitmap, galleryDecode("File", ICC_JPEG, srgb));
    Bitmap fresh = galleryDecode("File", JPEG, wide);
    assertSame(wide, calls.get("decodeFile")[0]);
    assertNotSame(wide.inBitmap, fresh);
    assertArrayEquals(JPEG.rgba(), pixels(fresh));
  }

  @ParameterizedTest
  @CsvSource({"File,false,false", "FileST,false,true", "Array,true,false", "ArrayST,true,true"})
  void someExceptionsAreConverted(String form, boolean forImage, boolean forDng) {
    setApiLevel(28);
    throwIn("decodeFile");
    throwIn("decodeByteArray");
    for (Image image : List.of(ICC_JPEG, JPEG, CAMERA)) {
      BitmapFactory.Options options = offering(ColorSpace.DISPLAY_P3);
      RuntimeException thrown =
          assertThrows(RuntimeException.class, () -> galleryDecode(form, image, options));
      boolean converted = image == CAMERA ? forDng : forImage;
      assertEquals(converted ? IllegalArgumentException.class : IllegalStateException.class,
          thrown.getClass());
      assertEquals(converted, thrown.getMessage().equals("thrown from C code"));
    }
  }

  @ParameterizedTest
  @CsvSource({"0,0,2, 2,80,60", "40,30,1, 4,40,30", "60,45,1, 2,60,45", "100,30,1, 1,39,30",
      "80,0,2, 2,80,60"})
  void
  theFactoryAsksForASampleSizeAndThenScales(
      int width, int height, int sample, int platformSample, int outWidth, int outHeight) {
    setApiLevel(28);
    Options options = FactoryDecodeTest.sized(width, height, sample);
    assertSize(outWidth, outHeight, NalvoBitmapFactory.nativeDecodeFile(ICC_JPEG.path(), options));
    BitmapFactory.Options asked = (BitmapFactory.Options) calls.get("decodeFile")[0];
    assertEquals(platformSample, asked.inSampleSize);
    assertTrue(asked.inMutable && asked.inPremultiplied);
  }

  @Test
  void thePlatformsBitmapIsTurnedInItsOwnFormat() {
    setApiLevel(28);
    byte[] upright =
        turn(pixels(NalvoBitmapFactory.nativeDecodeFile(ICC_TURNED_90.path(), options(RGB565, 1))),
            160, 2);
    hooks.put("decodeFile", () -> {
      ((BitmapFactory.Options) calls.get("decodeFile")[0]).inPreferredConfig =
          Bitmap.Config.RGB_565;
      return true;
    });
    Bitmap turned = NalvoBitmapFactory.nativeDecodeFile2(
        ICC_TURNED_90.path(), FactoryDecodeTest.oriented(RGBA));
    assertSize(120, 160, turned);
    assertArrayEquals(upright, pixels(turned));
  }
}
