package com.nalvosoft.tests;

import static com.nalvosoft.tests.Image.*;
import static org.junit.jupiter.api.Assertions.*;

import android.graphics.Bitmap;
import android.graphics.BitmapFactory;
import android.graphics.Rect;
import com.nalvosoft.host.HostSystem;
import com.nalvosoft.images.NalvoBitmapFactory;
import com.nalvosoft.images.NalvoBitmapRegionDecoderInternal;
import com.nalvosoft.images.NalvoBitmapRegionDecoderNative;
import com.nalvosoft.images.NalvoDngBitmap;
import com.nalvosoft.images.NalvoDngOptions;
import com.tav.orvinta.gallery.decoder.regiondecoder.NalvoCodecRegionDecoder;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.function.IntSupplier;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.EnumSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * A handle ended while other threads decode tiles through it, as a gallery ends one when the user
 * leaves a picture, and calls that arrive after the end.
 */
class EndWhileDecodingTest extends Harness {
  static final int DECODERS = 3, ENDERS = 2, MOST_TILES = 20000, TILE = 32;

  interface TileDecode {
    /** Whether the tile decoded; `thread` has a bitmap of its own. */
    boolean decode(int thread, int tile);
  }

  /** What each ending thread's call returned. */
  static List<Integer> endWhileDecoding(TileDecode decode, IntSupplier end)
      throws InterruptedException {
    CountDownLatch decoding = new CountDownLatch(DECODERS);
    AtomicBoolean ended = new AtomicBoolean();
    int[] started = new int[DECODERS], stopped = new int[DECODERS], late = new int[DECODERS];
    List<Integer> endResults = new ArrayList<>();
    List<Thread> threads = new ArrayList<>();
    for (int t = 0; t < DECODERS; t++) {
      int thread = t;
      threads.add(new Thread(() -> {
        for (int tile = 0; tile < MOST_TILES; tile++) {
          boolean afterEnd = ended.get(), decoded = decode.decode(thread, tile);
          // None goes on before all have decoded a tile: decodes that take turns on one reader
          // could otherwise keep a thread from its first tile until the others run out of tiles.
          if (tile == 0) {
            started[thread] = decoded ? 1 : 0;
            decoding.countDown();
            try {
              decoding.await();
            } catch (InterruptedException interrupted) {
              return;
            }
          }
          if (!decoded || afterEnd) {
            stopped[thread] = decoded ? 0 : 1;
            late[thread] = decoded ? 1 : 0;
            return;
          }
        }
      }));
    }
    for (int e = 0; e < ENDERS; e++) {
      threads.add(new Thread(() -> {
        try {
          decoding.await();
        } catch (InterruptedException interrupted) {
          return;
        }
        int result = end.getAsInt();
        synchronized (endResults) {
          endResults.add(result);
        }
        ended.set(true);
      }));
    }
    for (Thread thread : threads) thread.start();
    for (Thread thread : threads) thread.join();
    for (int thread = 0; thread < DECODERS; thread++) {
      assertEquals(1, started[thread], "the first tile of thread " + thread);
      assertEquals(1, stopped[thread], "a decode failed once the handle had ended");
      assertEquals(0, late[thread], "a decode that began after the end succeeded");
    }
    endResults.sort(null);
    return endResults;
  }

  /** The stand-ins keep their calls in plain maps, and the decodes call them from every thread. */
  @BeforeEach
  void observeFromAnyThread() {
    HostSystem.Observer harness = HostSystem.observer;
    HostSystem.observer =
        (method, arguments) -> {synchronized (calls){return harness.allows(method, arguments);
  }
};
}

static Bitmap[] bitmaps() {
  Bitmap[] tiles = new Bitmap[DECODERS];
  for (int thread = 0; thread < DECODERS; thread++) tiles[thread] = bitmap(TILE, TILE);
  return tiles;
}

static int across(int thread, int tile, int width) {
  return (thread * 7 + tile) * TILE % (width - TILE);
}

@Test
void regionDecoderNatives() throws InterruptedException {
  Bitmap[] tiles = bitmaps();
  for (Image image : new Image[] {LARGE_JPEG, PNG}) {
    boolean png = image == PNG;
    NalvoBitmapRegionDecoderInternal decoder =
        NalvoBitmapRegionDecoderNative.nativeNewInstanceBuffer(
            image.padded(), OFFSET, image.length(), null, options());
    long handle = decoder.mHandle;
    List<Integer> results = endWhileDecoding(
        (thread, tile)
            -> {
          int x = across(thread, tile, image.width);
          return png ? NalvoBitmapRegionDecoderNative.nativeDoDecodeRegionPNGEx(
                           tiles[thread], handle, x, 0, TILE, TILE, 0, 1)
                  == 1
                     : NalvoBitmapRegionDecoderNative.nativeDoDecodeRegionEx(
                           tiles[thread], handle, x, 0, TILE, TILE, 0, 1)
                  == 1;
        },
        ()
            -> png ? NalvoBitmapRegionDecoderNative.nativePNGClean(handle)
                   : NalvoBitmapRegionDecoderNative.nativeClean(handle));
    assertEquals(List.of(0, 1), results, image.name());
  }
}

@ParameterizedTest
@EnumSource(names = {"LARGE_JPEG", "PNG", "BMP", "CAMERA"})
void galleryRegionNatives(Image image) throws InterruptedException {
  long handle = NalvoCodecRegionDecoder.nativeNewInstanceByteArray(
      image.padded(), OFFSET, image.length(), null);
  assertNotEquals(0, handle);
  BitmapFactory.Options[] options = new BitmapFactory.Options[DECODERS];
  Bitmap[] tiles = bitmaps();
  for (int thread = 0; thread < DECODERS; thread++) {
    options[thread] = platformOptions();
    options[thread].inBitmap = tiles[thread];
  }
  int width = image == CAMERA ? 88 : image.width;
  List<Integer> results = endWhileDecoding((thread, tile) -> {
    int x = across(thread, tile, width);
    return NalvoCodecRegionDecoder.nativeDecodeRegion(
               handle, new Rect(x, 0, x + TILE, TILE), options[thread])
        != null;
  }, () -> NalvoCodecRegionDecoder.nativeRecycle(handle));
  assertEquals(List.of(0, image == CAMERA ? 0 : 1), results);
}

/** How many pixels a decode wrote into a new bitmap: it writes every alpha as 255. */
static int writtenPixels(Bitmap bitmap) {
  byte[] pixels = pixels(bitmap);
  int written = 0;
  for (int alpha = 3; alpha < pixels.length; alpha += 4) written += pixels[alpha] != 0 ? 1 : 0;
  return written;
}

/**
 * Runs `decode` here while another thread runs `end` once `delayNanos` have passed since both
 * began, and gives what each returned, and 1 when a loaded machine held the end back until the
 * decode had returned (0 when the end had at least begun).
 */
static int[] endDuringDecode(IntSupplier decode, IntSupplier end, long delayNanos)
    throws InterruptedException {
  CountDownLatch start = new CountDownLatch(2);
  AtomicBoolean endBegun = new AtomicBoolean();
  int[] results = new int[3];
  Thread ender = new Thread(() -> {
    start.countDown();
    try {
      start.await();
    } catch (InterruptedException interrupted) {
      return;
    }
    for (long begun = System.nanoTime(); System.nanoTime() - begun < delayNanos;) {
      Thread.onSpinWait();
    }
    endBegun.set(true);
    results[1] = end.getAsInt();
  });
  ender.start();
  start.countDown();
  start.await();
  results[0] = decode.getAsInt();
  results[2] = endBegun.get() ? 0 : 1;
  ender.join();
  return results;
}

/**
 * However early it comes, an end stops the whole decode of a decode handle, which fails. A round
 * whose end began just before the decode's last look at its job may rightly succeed; an end lost
 * at the decode's start made most rounds succeed.
 */
@ParameterizedTest
@ValueSource(booleans = {true, false})
void earlyEndsOfFactoryHandles(boolean parallel) throws InterruptedException {
  Image image = HUGE_JPEG;
  List<Integer> succeeded = new ArrayList<>();
  for (int delay = 0; delay <= 400; delay += 20) {
    long handle = handle(image);
    Bitmap out = bitmap(image.width, image.height);
    int[] results = endDuringDecode(()
                                        -> parallel
            ? NalvoBitmapFactory.nativeDecodeJPEG(handle, out, image.width, image.height, 1)
            : NalvoBitmapFactory.DecodeJPEGFromFile(handle, out, image.width, image.height, 0),
        () -> NalvoBitmapRegionDecoderNative.nativeClean(handle), delay * 1000L);
    assertEquals(1, results[1], delay + " µs");
    if (results[2] == 1)
      continue;
    if (results[0] != 0) {
      succeeded.add(delay);
      continue;
    }
    assertTrue(writtenPixels(out) < image.width * image.height, delay + " µs");
  }
  assertTrue(succeeded.size() <= 2, "decodes ended early that succeeded, by µs: " + succeeded);
}

/** An end that comes while a large PNG tile decodes stops it within a few rows. */
@ParameterizedTest
@ValueSource(booleans = {true, false})
void pngEndsUnderALargeTile(boolean gallery) throws InterruptedException {
  Image image = HUGE_PNG;
  int side = image.width;
  Bitmap tile = bitmap(side, side);
  BitmapFactory.Options options = platformOptions();
  options.inBitmap = tile;
  long handle = gallery
      ? NalvoCodecRegionDecoder.nativeNewInstanceByteArray(
          image.padded(), OFFSET, image.length(), null)
      : NalvoBitmapRegionDecoderNative
            .nativeNewInstanceBuffer(image.padded(), OFFSET, image.length(), null, options())
            .mHandle;
  int[] results = endDuringDecode(()
                                      -> gallery
          ? (NalvoCodecRegionDecoder.nativeDecodeRegion(handle, new Rect(0, 0, side, side), options)
                      != null
                  ? 1
                  : 0)
          : NalvoBitmapRegionDecoderNative.nativeDoDecodeRegionPNGEx(
              tile, handle, 0, 0, side, side, 0, 1),
      ()
          -> gallery ? NalvoCodecRegionDecoder.nativeRecycle(handle)
                     : NalvoBitmapRegionDecoderNative.nativePNGClean(handle),
      5_000_000L);
  if (results[2] == 1)
    return;
  assertInts(results, 0, 1, 0);
  assertTrue(writtenPixels(tile) < side * side, "the end waited for the whole tile");
}

@Test
void dngNatives() throws InterruptedException {
  byte[] data = CAMERA.bytes();
  double[] black = new double[256], white = new double[4];
  NalvoDngOptions opened = new NalvoDngOptions();
  opened.bRegionDecoder = true;
  assertEquals(1, NalvoDngBitmap.parseDNGImageBufferJNI(data, data.length, black, white, opened));
  NalvoDngOptions[] options = new NalvoDngOptions[DECODERS];
  Bitmap[] tiles = bitmaps();
  for (int thread = 0; thread < DECODERS; thread++) {
    options[thread] = new NalvoDngOptions();
    options[thread].bRegionDecoder = true;
    options[thread].handle = opened.handle;
    options[thread].width = options[thread].height = TILE;
    options[thread].SamplesPerPixel = opened.SamplesPerPixel;
    options[thread].rd_t = 0;
    options[thread].rd_b = TILE;
  }
  List<Integer> results = endWhileDecoding((thread, tile) -> {
    NalvoDngOptions mine = options[thread];
    mine.rd_l = across(thread, tile, 88);
    mine.rd_r = mine.rd_l + TILE;
    return NalvoDngBitmap.DecodeDNGImageBufferJNI(
               data, tiles[thread], data.length, black, white, mine)
        == 1;
  }, () -> NalvoDngBitmap.finalizeRegionDecoderHandle(opened));
  assertEquals(List.of(0, 0), results);
}
}
