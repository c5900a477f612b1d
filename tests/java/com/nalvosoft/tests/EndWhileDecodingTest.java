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
import java.util.function.BooleanSupplier;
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
  static final int DECODERS = 3, ENDERS = 2, TILE = 32;
  /**
   * Once an end has begun, each decoder decodes at most this many more tiles, so that an end that
   * waits for the decodes without stopping them fails the test rather than hanging it. Before then
   * there is no limit: a loaded machine may keep the ending threads waiting for a long time.
   */
  static final int MOST_TILES_AFTER_THE_END_BEGAN = 20000;

  interface TileDecode {
    /** Whether the tile decoded; `thread` has a bitmap of its own. */
    boolean decode(int thread, int tile);
  }

  /** What each ending thread's call returned. */
  static List<Integer> endWhileDecoding(TileDecode decode, IntSupplier end)
      throws InterruptedException {
    CountDownLatch decoding = new CountDownLatch(DECODERS);
    AtomicBoolean endBegun = new AtomicBoolean(), ended = new AtomicBoolean();
    int[] started = new int[DECODERS], stopped = new int[DECODERS], late = new int[DECODERS];
    List<Integer> endResults = new ArrayList<>();
    List<Thread> threads = new ArrayList<>();
    for (int t = 0; t < DECODERS; t++) {
      int thread = t;
      threads.add(new Thread(() -> {
        for (int tile = 0, sinceEndBegan = 0; sinceEndBegan < MOST_TILES_AFTER_THE_END_BEGAN;
             tile++) {
          sinceEndBegan += endBegun.get() ? 1 : 0;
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
        endBegun.set(true);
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
 * Runs `decode` here and `end` on another thread, and gives what each returned. The end starts once
 * the decode holds its handle and locks its bitmap, before the decode has begun; when `endFirst`,
 * the decode begins only once the end's stop has landed, which the handle shows by refusing calls
 * (`takesCalls` turns false) while the decode still holds it.
 */
int[] endDuringDecode(IntSupplier decode, IntSupplier end, BooleanSupplier takesCalls,
    boolean endFirst) throws InterruptedException {
  CountDownLatch holding = new CountDownLatch(1);
  Thread decoder = Thread.currentThread();
  int[] results = new int[2];
  Thread ender = new Thread(() -> {
    try {
      holding.await();
    } catch (InterruptedException interrupted) {
      return;
    }
    results[1] = end.getAsInt();
  });
  hooks.put("lockPixels", () -> {
    if (Thread.currentThread() != decoder || holding.getCount() == 0)
      return true;
    holding.countDown();
    while (endFirst && takesCalls.getAsBoolean()) Thread.yield();
    return true;
  });
  ender.start();
  try {
    results[0] = decode.getAsInt();
  } finally {
    hooks.remove("lockPixels");
    boolean locked = holding.getCount() == 0;
    holding.countDown();
    ender.join();
    assertTrue(locked, "the decode never locked its bitmap");
  }
  return results;
}

/**
 * However early it comes, an end stops the whole decode of a decode handle, which fails and writes
 * nothing when the end's stop lands before it begins: an end lost at the decode's start let it
 * succeed. An end that comes at any other moment holds the decode to what the order of events
 * makes certain: a decode that finished first ends its own handle, so the end finds none, and a
 * decode that succeeds has written the whole picture.
 */
@ParameterizedTest
@ValueSource(booleans = {true, false})
void earlyEndsOfFactoryHandles(boolean parallel) throws InterruptedException {
  Image image = HUGE_JPEG;
  int all = image.width * image.height;
  for (int round = 0; round < 10; round++) {
    boolean endFirst = round == 0;
    long handle = handle(image);
    Bitmap out = bitmap(image.width, image.height);
    int[] results = endDuringDecode(()
                                        -> parallel
            ? NalvoBitmapFactory.nativeDecodeJPEG(handle, out, image.width, image.height, 1)
            : NalvoBitmapFactory.DecodeJPEGFromFile(handle, out, image.width, image.height, 0),
        ()
            -> NalvoBitmapRegionDecoderNative.nativeClean(handle),
        () -> NalvoBitmapRegionDecoderNative.nativeGetWidth(handle) != 0, endFirst);
    int written = writtenPixels(out);
    if (endFirst) {
      assertInts(ints(results[0], results[1], written), 0, 1, 0);
      continue;
    }
    assertTrue(results[1] == 1 || results[0] == 1, "the end found no handle, round " + round);
    assertTrue(results[0] == 0 || written == all, "a decode that succeeded wrote " + written);
  }
}

/**
 * An end stops a large PNG tile that it finds decoding: once its stop has landed, the tile's rows
 * go no further and the decode fails. (The gallery's decode takes the handle again after locking
 * the bitmap, and so is refused there.) A tile that an end reaches later may have finished; either
 * way the end, which alone ends the handle, finds it.
 */
@ParameterizedTest
@ValueSource(booleans = {true, false})
void pngEndsUnderALargeTile(boolean gallery) throws InterruptedException {
  Image image = HUGE_PNG;
  int side = image.width;
  for (boolean endFirst : new boolean[] {true, false}) {
    Bitmap tile = bitmap(side, side);
    BitmapFactory.Options options = platformOptions();
    options.inBitmap = tile;
    long handle = gallery
        ? NalvoCodecRegionDecoder.nativeNewInstanceByteArray(
            image.padded(), OFFSET, image.length(), null)
        : NalvoBitmapRegionDecoderNative
              .nativeNewInstanceBuffer(image.padded(), OFFSET, image.length(), null, options())
              .mHandle;
    int[] results =
        endDuringDecode(()
                            -> gallery ? (NalvoCodecRegionDecoder.nativeDecodeRegion(
                                              handle, new Rect(0, 0, side, side), options)
                                           != null
                                       ? 1
                                       : 0)
                                       : NalvoBitmapRegionDecoderNative.nativeDoDecodeRegionPNGEx(
                                           tile, handle, 0, 0, side, side, 0, 1),
            ()
                -> gallery ? NalvoCodecRegionDecoder.nativeRecycle(handle)
                           : NalvoBitmapRegionDecoderNative.nativePNGClean(handle),
            ()
                -> gallery ? NalvoCodecRegionDecoder.nativeGetWidth(handle) != 0
                           : NalvoBitmapRegionDecoderNative.nativeGetPNGWidth(handle) != -1,
            endFirst);
    int written = writtenPixels(tile);
    assertEquals(1, results[1], "the end, ending first: " + endFirst);
    if (endFirst) {
      assertEquals(0, results[0]);
      assertTrue(written < side * side, "the end waited for the whole tile");
    } else {
      assertTrue(
          results[0] == 0 || written == side * side, "a tile that succeeded wrote " + written);
    }
  }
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
