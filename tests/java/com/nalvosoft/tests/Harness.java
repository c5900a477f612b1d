package com.nalvosoft.tests;

import static org.junit.jupiter.api.Assertions.*;

import android.graphics.Bitmap;
import android.graphics.BitmapFactory;
import com.nalvosoft.host.HostSystem;
import com.nalvosoft.images.NalvoBitmapFactory;
import com.nalvosoft.images.NxBitmapFactory.Options;
import java.nio.ByteBuffer;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.function.BooleanSupplier;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;

/**
 * What the tests share. It watches the stand-in platform, and after each test checks that every
 * bitmap is unlocked and none was overrun.
 */
abstract class Harness {
  static final int RGB565 = 0, I420 = 2, RGBA = 7, NV12 = 19;
  static final int APPLY_ORIENTATION = 0x1000;

  final List<Bitmap> bitmaps = new ArrayList<>();
  /** The arguments of the last call of each stand-in method. */
  final Map<String, Object[]> calls = new HashMap<>();
  /** What happens in a stand-in method; false makes it fail. */
  final Map<String, BooleanSupplier> hooks = new HashMap<>();

  @BeforeEach
  void watchThePlatform() {
    setApiLevel(27);
    HostSystem.observer = (method, arguments) -> {
      if (method.equals("createBitmap")) {
        bitmaps.add((Bitmap) arguments[0]);
      }
      calls.put(method, arguments);
      return hooks.getOrDefault(method, () -> true).getAsBoolean();
    };
    Probe.takeLog();
  }

  @AfterEach
  void bitmapsAreIntact() {
    for (Bitmap bitmap : bitmaps) assertTrue(bitmap.isIntact(), "overrun or still locked");
  }

  static void setApiLevel(int level) {
    assertTrue(HostSystem.setProperty("ro.build.version.sdk", String.valueOf(level)));
  }

  void throwIn(String method) {
    hooks.put(method, () -> { throw new IllegalStateException(method); });
  }

  Bitmap lastBitmap() {
    return bitmaps.get(bitmaps.size() - 1);
  }

  static Options options(int colorType, int sampleSize) {
    Options options = new Options();
    options.inPreferredConfig = colorType;
    options.inSampleSize = sampleSize;
    return options;
  }

  static Options options() {
    return options(RGBA, 1);
  }

  static BitmapFactory.Options platformOptions(int colorType, int sampleSize) {
    BitmapFactory.Options options = new BitmapFactory.Options();
    options.inPreferredConfig = colorType == RGBA ? Bitmap.Config.ARGB_8888 : Bitmap.Config.RGB_565;
    options.inSampleSize = sampleSize;
    return options;
  }

  static BitmapFactory.Options platformOptions() {
    return platformOptions(RGBA, 1);
  }

  static long handle(Image image, int colorType) {
    Options options = options(colorType, 1);
    assertEquals(
        1, NalvoBitmapFactory.nativeCreateDecBufferInfo(image.bytes(), 0, image.length(), options));
    return options.mDecodeHandle;
  }

  static long handle(Image image) {
    return handle(image, RGBA);
  }

  /** Ends a JPEG's handle, and says whether it was still alive. */
  static boolean wasAlive(long handle) {
    return NalvoBitmapFactory.AbortJPEGFromFileIter(handle) != 0;
  }

  static Bitmap bitmap(int width, int height) {
    return Bitmap.createBitmap(width, height, Bitmap.Config.ARGB_8888);
  }

  /** A direct buffer that borrows a bitmap's guard bytes. */
  static ByteBuffer buffer(int size) {
    return Bitmap.createBitmap(size, 1, Bitmap.Config.ALPHA_8).pixels().slice();
  }

  static byte[] pixels(Bitmap bitmap) {
    assertNotNull(bitmap, Probe::takeLog);
    return pixels(bitmap.pixels());
  }

  static byte[] pixels(ByteBuffer buffer) {
    byte[] bytes = new byte[buffer.remaining()];
    buffer.duplicate().get(bytes);
    return bytes;
  }

  /** Reads a native buffer and frees it. */
  static byte[] consume(long address, int size) {
    byte[] bytes = Probe.bytesAt(address, size);
    NalvoBitmapFactory.recycleNativeBuffer(address);
    return bytes;
  }

  /** A rectangle of packed pixels of the given size; what lies outside the image is 0. */
  static byte[] crop(byte[] image, int imageWidth, int size, int x, int y, int width, int height) {
    byte[] part = new byte[width * height * size];
    int imageHeight = image.length / size / imageWidth;
    int left = Math.max(x, 0), right = Math.min(x + width, imageWidth);
    for (int row = Math.max(y, 0); row < Math.min(y + height, imageHeight); row++) {
      System.arraycopy(image, (row * imageWidth + left) * size, part,
          ((row - y) * width + left - x) * size, (right - left) * size);
    }
    return part;
  }

  static byte[] crop(Image image, int x, int y, int width, int height) {
    return crop(image.rgba(), image.width, 4, x, y, width, height);
  }

  /** A clockwise quarter turn. */
  static byte[] turn(byte[] image, int width, int size) {
    int height = image.length / size / width;
    byte[] turned = new byte[image.length];
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) {
        System.arraycopy(
            image, (y * width + x) * size, turned, (x * height + height - 1 - y) * size, size);
      }
    }
    return turned;
  }

  static double meanDifference(byte[] first, byte[] second) {
    assertEquals(first.length, second.length);
    double sum = 0;
    for (int i = 0; i < first.length; i++) sum += Math.abs((first[i] & 255) - (second[i] & 255));
    return sum / first.length;
  }

  static void assertSize(int width, int height, Bitmap bitmap) {
    assertNotNull(bitmap, Probe::takeLog);
    assertEquals(List.of(width, height), List.of(bitmap.getWidth(), bitmap.getHeight()));
  }

  static void assertInts(int[] actual, int... expected) {
    assertEquals(Arrays.toString(expected), Arrays.toString(actual));
  }

  static int[] ints(int... values) {
    return values;
  }

  static void assertLogged(String text) {
    String log = Probe.takeLog();
    assertTrue(log.contains(text), log);
  }
}
