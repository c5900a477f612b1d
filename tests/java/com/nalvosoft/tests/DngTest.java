package com.nalvosoft.tests;

import static com.nalvosoft.images.NalvoDngBitmap.*;
import static com.nalvosoft.tests.Image.*;
import static org.junit.jupiter.api.Assertions.*;

import android.graphics.Bitmap;
import com.nalvosoft.images.NalvoDngExif;
import com.nalvosoft.images.NalvoDngMetadata;
import com.nalvosoft.images.NalvoDngOptions;
import com.tav.orvinta.gallery.decoder.NalvoCodecInterface;
import java.lang.reflect.Field;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Objects;
import java.util.Random;
import java.util.concurrent.atomic.AtomicInteger;
import org.junit.jupiter.api.Test;

/** The DNG class. */
class DngTest extends Harness {
  final byte[] data = CAMERA.bytes();
  final double[] black = new double[256], white = new double[4];
  final NalvoDngOptions options = new NalvoDngOptions();

  void parse() {
    assertEquals(1, parseDNGImageBufferJNI(data, data.length, black, white, options));
    options.width = options.mCropWidth;
    options.height = options.mCropHeight;
  }

  int decode(Bitmap out) {
    return DecodeDNGImageBufferJNI(data, out, data.length, black, white, options);
  }

  @Test
  void wholeImages() {
    options.bRegionDecoder = true; // which a file ignores
    assertEquals(1, parseDNGImageJNI(CAMERA.path(), black, white, options));
    assertInts(ints(options.width, options.height, options.mCropOriginX, options.mCropOriginY,
                   options.SamplesPerPixel, (int) black[0], (int) white[0]),
        96, 64, 4, 2, 1, 256, 16383);
    assertEquals(0, options.handle);
    options.width = 88;
    options.height = 60;
    Bitmap ofFile = bitmap(88, 60), ofArray = bitmap(88, 60);
    assertEquals(1, DecodeDNGImageJNI(CAMERA.path(), ofFile, black, white, options));
    assertEquals(-1, decode(ofArray), "a region decode without a decoder");
    options.bRegionDecoder = false;
    assertEquals(1, decode(ofArray));
    assertArrayEquals(CAMERA.rgba(), pixels(ofFile));
    assertArrayEquals(CAMERA.rgba(), pixels(ofArray));
    assertEquals(-1, cancelDecodingDNGImageBufferJNI(options));
    assertEquals(-1, decode(Bitmap.createBitmap(88, 60, Bitmap.Config.RGB_565)));
    assertEquals(-1, parseDNGImageJNI(CAMERA.path(), new double[255], white, options));
  }

  @Test
  void userLevelsTakeEffect() {
    parse();
    Bitmap out = bitmap(88, 60);
    options.UseInfo = 1;
    assertEquals(-1, decode(out));
    options.UserBlackLevelRepeatRows = options.UserBlackLevelRepeatCols = 1;
    assertEquals(1, decode(out));
    assertArrayEquals(CAMERA.rgba(), pixels(out));
    white[0] *= 3;
    assertEquals(1, decode(out));
    assertTrue(meanDifference(CAMERA.rgba(), pixels(out)) > 10);
  }

  @Test
  void aRunningDecodeCanBeCancelledButNotFinalized() throws InterruptedException {
    parse();
    options.bRegionDecoder = true;
    Thread canceller = new Thread(() -> {
      while (!Thread.interrupted()) {
        finalizeRegionDecoderHandle(options);
        cancelDecodingDNGImageBufferJNI(options);
      }
    });
    canceller.start();
    Bitmap out = bitmap(88, 60);
    int result = 1;
    for (int round = 0; round < 5000 && result == 1; round++) {
      result = DecodeDNGImageJNI(CAMERA.path(), out, black, white, options);
    }
    canceller.interrupt();
    canceller.join();
    assertEquals(-1, result);
    assertEquals(0, options.handle);
  }

  /**
   * A whole decode that a cancel has found fails, even where the cancel came after its end. Each
   * round is judged alone, by what the cancel answered.
   */
  @Test
  void aDecodeFailsOnceACancelHasFoundIt() throws InterruptedException {
    parse();
    Bitmap out = bitmap(88, 60);
    long begun = System.nanoTime();
    for (int turn = 0; turn < 10; turn++) {
      assertEquals(1, decode(out));
    }
    // The waits only spread the cancels over about twice an undisturbed decode.
    long spread = 2 * (System.nanoTime() - begun) / 10;
    int rounds = 400;
    int[] answers = new int[rounds];
    AtomicInteger begunRound = new AtomicInteger(-1), answeredRound = new AtomicInteger(-1);
    Thread canceller = new Thread(() -> {
      for (int round = 0; round < rounds; round++) {
        while (begunRound.get() < round) {
          Thread.yield();
        }
        long from = System.nanoTime(), wait = spread * round / rounds;
        while (System.nanoTime() - from < wait) {
          Thread.onSpinWait();
        }
        answers[round] = cancelDecodingDNGImageBufferJNI(options);
        answeredRound.set(round);
      }
    });
    canceller.start();
    for (int round = 0; round < rounds; round++) {
      begunRound.set(round);
      int result = decode(out);
      while (answeredRound.get() < round) {
        Thread.yield();
      }
      assertFalse(answers[round] == 0 && result == 1, "round " + round);
    }
    canceller.join();
  }

  @Test
  void aRegionDecoderLivesUntilItIsFinalized() {
    options.bRegionDecoder = true;
    parse();
    long handle = options.handle;
    options.rd_l = 10;
    options.rd_t = 20;
    options.rd_r = options.rd_b = 50;
    options.width = 40;
    options.height = 30;
    Bitmap out = bitmap(40, 30);
    assertEquals(1, decode(out));
    assertArrayEquals(crop(CAMERA, 10, 20, 40, 30), pixels(out));
    options.rd_b++;
    assertEquals(-1, decode(out));
    options.rd_b--;

    assertEquals(0, cancelDecodingDNGImageBufferJNI(options));
    assertEquals(1, decode(out));
    assertArrayEquals(new byte[40 * 30 * 4], pixels(out));
    assertEquals(0, finalizeRegionDecoderHandle(options));
    assertEquals(0, options.handle);
    options.handle = handle;
    assertInts(ints(finalizeRegionDecoderHandle(options), cancelDecodingDNGImageBufferJNI(options),
                   decode(out)),
        0, -1, -1);
  }

  @Test
  void previews() {
    assertEquals(-1, parseDNGPreviewFileJNI(OVERHANGING.path(), options));
    assertEquals(1, parseDNGPreviewFileJNI(CAMERA.path(), null));
    assertEquals(1, parseDNGPreviewImageBufferJNI(data, data.length, options));
    Bitmap ofFile = bitmap(options.width, options.height), ofArray = bitmap(48, 32);
    assertEquals(1, DecodeDNGPreviewFileJNI(CAMERA.path(), ofFile, options));
    assertEquals(1, DecodeDNGPreviewImageBufferJNI(data, ofArray, data.length, options));
    assertArrayEquals(
        pixels(NalvoCodecInterface.nativeDecodePreview(CAMERA.path())), pixels(ofFile));
    assertArrayEquals(pixels(ofFile), pixels(ofArray));
    assertEquals(-1, DecodeDNGPreviewFileJNI(CAMERA.path(), bitmap(48, 31), options));
    assertEquals(0, DecodeDNGPreviewFileJNI(null, ofFile, options));
  }

  @Test
  void metadataArrivesFieldByField() throws Exception {
    NalvoDngMetadata metadata = new NalvoDngMetadata();
    NalvoDngExif empty = new NalvoDngExif(), exif = new NalvoDngExif();
    assertEquals(1, parseMetadataJNI(data, data.length, metadata, empty, exif));
    assertInts(ints(metadata.mImageWidth, metadata.mImageHeight, metadata.mCropOriginX,
                   metadata.mCropHeight, (int) metadata.mBaseOrientation),
        96, 64, 4, 60, 1);
    assertArrayEquals(new byte[] {9, 8, 7, 6, 5}, metadata.mMakerNote);
    assertEquals(List.of("", "Caméra 📷", "Model 7", "28/10", "Lens 35", 400L, 0xFFFFFFFFL),
        List.of(empty.mMake, exif.mMake, exif.mModel, exif.mFNumber, exif.mLensName,
            exif.mISOSpeedRatings0, exif.mFlash));
    assertEquals("Ren\uFFFD \uFFFD\uFFFD\uFFFD", exif.mArtist);
    assertEquals(15, exif.mImageUniqueID[15]);

    NalvoDngExif alone = new NalvoDngExif(), withXmp = new NalvoDngExif();
    long[] offset = new long[1];
    int[] size = new int[1];
    assertEquals(1, parseExifInfoJNI(data, data.length, alone));
    assertEquals(1, parseXMPBufferJNI(data, data.length, offset, size, withXmp));
    assertEquals("<xmp/>", new String(data, (int) offset[0], size[0]));
    assertEquals("Model 7", withXmp.mModel);
    assertEquals(143, NalvoDngExif.class.getFields().length);
    for (Field field : NalvoDngExif.class.getFields()) {
      assertNotNull(field.get(alone), field.getName());
    }
  }

  /** Appends a value that no other field has to a CPNalvoDngExif, and returns Java's view of it. */
  static Object appendOwnValue(ByteBuffer record, Field field) throws IllegalAccessException {
    int position = record.position();
    if (field.getType() == boolean.class) {
      record.putInt(1);
      return true;
    }
    if (field.getType() == long.class) {
      record.putInt(-position);
      return (1L << 32) - position;
    }
    if (field.getType() == String.class) {
      String text = String.format("%-256s", field.getName()); // leaves no room for a terminator
      record.put(text.getBytes());
      return text;
    }
    byte[] bytes = (byte[]) field.get(new NalvoDngExif());
    new Random(position).nextBytes(bytes);
    record.put(bytes);
    return bytes;
  }

  /** The class declares its fields in the record's order. */
  @Test
  void everyExifFieldLandsUnderItsName() throws IllegalAccessException {
    ByteBuffer record = ByteBuffer.allocate(1 << 15).order(ByteOrder.nativeOrder());
    Map<Field, Object> expected = new HashMap<>();
    for (Field field : NalvoDngExif.class.getFields()) {
      expected.put(field, appendOwnValue(record, field));
    }
    NalvoDngExif exif = new NalvoDngExif();
    assertTrue(Probe.copyExif(Arrays.copyOf(record.array(), record.position()), exif));
    for (Field field : expected.keySet()) {
      assertTrue(Objects.deepEquals(expected.get(field), field.get(exif)), field.getName());
    }
  }

  @Test
  void aFaultyObjectRaisesItsException() {
    NalvoDngExif exif = new NalvoDngExif();
    exif.mCFAPattern = new byte[63];
    assertThrows(ArrayIndexOutOfBoundsException.class,
        () -> parseMetadataJNI(data, data.length, null, exif, exif));
    assertThrows(NoSuchFieldError.class, () -> parseExifInfoJNI(data, data.length, "no fields"));
    assertThrows(NoSuchFieldError.class,
        () -> DecodeDNGImageJNI(CAMERA.path(), bitmap(88, 60), black, white, "no fields"));
  }

  @Test
  void psnrIgnoresAlpha() {
    Bitmap first = bitmap(2, 1), second = bitmap(2, 1);
    second.pixels().put(3, (byte) 255);
    assertEquals(100, Psnr(first, second, 2, 1));
    second.pixels().put(5, (byte) 255);
    assertEquals((float) (10 * Math.log10(6)), Psnr(first, second, 2, 1));
    assertEquals(0, Psnr(first, second, 2, 2));
    assertEquals(0, Psnr(first, null, 2, 1));
  }
}
