package com.nalvosoft.tests;

import static com.nalvosoft.images.NalvoBitmapFactory.*;
import static com.nalvosoft.images.NalvoBitmapRegionDecoderNative.*;
import static com.nalvosoft.tests.Image.*;
import static org.junit.jupiter.api.Assertions.*;

import android.graphics.Bitmap;
import com.nalvosoft.images.NalvoDngBitmap;
import com.nalvosoft.images.NalvoDngOptions;
import com.nalvosoft.images.NxBitmapFactory.Options;
import com.tav.orvinta.gallery.decoder.regiondecoder.NalvoCodecRegionDecoder;
import java.io.File;
import java.util.function.Consumer;
import java.util.stream.Stream;
import org.junit.jupiter.api.Named;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/** Every way in which a handle ends gives its memory and its files back. */
class LeakTest extends Harness {
  static final int ROUNDS = 20;

  static long prepared(Image image) {
    Options options = options();
    nativeCreateDecFileInfo(image.path(), options, 0);
    assertNotEquals(0, PrepareJPEGFromFileIter(options.mDecodeHandle, 160, 120));
    return options.mDecodeHandle;
  }

  static Stream<Named<Consumer<Bitmap>>> lives() {
    return Stream.of(
        Named.of("whole decode", out -> nativeDecodeJPEG(handle(JPEG), out, 160, 120, 1)),
        Named.of("not a JPEG", out -> nativeDecodeJPEG(handle(PNG), out, 160, 120, 1)),
        Named.of("aborted", out -> AbortJPEGFromFileIter(prepared(PROGRESSIVE))),
        Named.of("finished with a map",
            out -> DecodeJPEGFromFileIter(prepared(JPEG), out, 160, 120, 2, 120)),
        Named.of("failed lock",
            out -> {
              out.recycle();
              DecodeJPEGFromFileIter(prepared(JPEG), out, 160, 120, 1, 16);
            }),
        Named.of("mid-points",
            out -> {
              byte[] saved = new byte[4 + 68 * 2];
              DecodeJPEGGetMidpoint(handle(JPEG), out, saved, 2, 160, 120, 1);
              long handle = handle(JPEG);
              PrepareJPEGFromFileIterMidpoint(handle, saved, 0, 160, 120);
              PrepareJPEGFromFileIterMidpoint(handle, saved, 0, 160, 120);
              AbortJPEGFromFileIter(handle);
            }),
        Named.of("regions",
            out -> {
              nativeClean(nativeNewInstance(JPEG.path(), null, options()).mHandle);
              nativePNGClean(
                  nativeNewInstanceBuffer(PNG.bytes(), 0, PNG.length(), null, options()).mHandle);
              nativeNewInstanceBuffer(PNG.bytes(), 0, PNG.length() / 2, null, options());
            }),
        Named.of("gallery regions",
            out
            -> NalvoCodecRegionDecoder.nativeRecycle(
                NalvoCodecRegionDecoder.nativeNewInstanceByteArray(
                    JPEG.bytes(), 0, JPEG.length(), null))),
        Named.of("DNG",
            out -> {
              NalvoDngOptions options = new NalvoDngOptions();
              options.bRegionDecoder = true;
              NalvoDngBitmap.parseDNGImageBufferJNI(
                  CAMERA.bytes(), CAMERA.length(), new double[256], new double[4], options);
              NalvoDngBitmap.finalizeRegionDecoderHandle(options);
              NalvoDngBitmap.parseMetadataJNI(CAMERA.bytes(), CAMERA.length(), null, null, null);
            }),
        Named.of("encode",
            out -> nativeResizeEncodeByteArray(out, new byte[8], 0, 80, 60, 0, 90, null)));
  }

  /** The JVM allocates now and then too, but a leak grows in every batch. */
  @ParameterizedTest
  @MethodSource("lives")
  void heapAndFilesStayFlat(Consumer<Bitmap> life) {
    Bitmap out = bitmap(160, 120);
    for (int batch = 0; batch < 30; batch++) {
      int files = new File("/proc/self/fd").list().length;
      long before = Probe.heapInUse();
      for (int round = 0; round < ROUNDS; round++) life.accept(out);
      Probe.takeLog();
      long growth = Probe.heapInUse() - before;
      if (Math.abs(growth) < ROUNDS && new File("/proc/self/fd").list().length == files) {
        return;
      }
    }
    fail("every batch left something behind");
  }
}
