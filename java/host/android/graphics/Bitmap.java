package android.graphics;

import com.nalvosoft.host.HostSystem;
import java.nio.ByteBuffer;

/** Stands in for Android's bitmap: real pixels in a direct buffer, followed by guard bytes. */
public final class Bitmap {
  /** The library writes the last two. */
  public enum Config {
    ALPHA_8(1, 8, 1),
    RGB_565(3, 4, 2),
    ARGB_8888(5, 1, 4);

    final int nativeInt;
    final int format;
    final int bytesPerPixel;

    Config(int nativeInt, int format, int bytesPerPixel) {
      this.nativeInt = nativeInt;
      this.format = format;
      this.bytesPerPixel = bytesPerPixel;
    }
  }

  private static final int GUARD_SIZE = 64;
  private static final byte GUARD = 0x5A;

  private final ByteBuffer memory;
  private final int capacity;
  private final ColorSpace colorSpace;
  private int width, height;
  private Config config;
  private boolean premultiplied = true;
  private boolean recycled;
  private int locks;

  private Bitmap(int width, int height, Config config, ColorSpace colorSpace) {
    this.capacity = byteCount(width, height, config);
    this.memory = ByteBuffer.allocateDirect(capacity + GUARD_SIZE);
    this.colorSpace = colorSpace;
    this.width = width;
    this.height = height;
    this.config = config;
    for (int i = capacity; i < memory.capacity(); i++) memory.put(i, GUARD);
  }

  private static int byteCount(int width, int height, Config config) {
    long pixels = (long) width * height;
    if (width < 1 || height < 1
        || pixels > (Integer.MAX_VALUE - GUARD_SIZE) / config.bytesPerPixel) {
      throw new IllegalArgumentException("no bitmap of " + width + " x " + height);
    }
    return (int) pixels * config.bytesPerPixel;
  }

  public static Bitmap createBitmap(int width, int height, Config config) {
    return createBitmap(width, height, config, true, ColorSpace.SRGB);
  }

  public static Bitmap createBitmap(
      int width, int height, Config config, boolean hasAlpha, ColorSpace colorSpace) {
    Bitmap bitmap = new Bitmap(width, height, config, colorSpace);
    return HostSystem.observer.allows("createBitmap", bitmap) ? bitmap : null;
  }

  /** Takes the nearest pixel, whatever the filter flag. */
  public static Bitmap createScaledBitmap(Bitmap source, int width, int height, boolean filter) {
    Bitmap scaled = createBitmap(width, height, source.config, true, source.colorSpace);
    int size = source.config.bytesPerPixel;
    ByteBuffer out = scaled.pixels();
    for (long y = 0; y < height; y++) {
      for (long x = 0; x < width; x++) {
        long from = y * source.height / height * source.width + x * source.width / width;
        for (int i = 0; i < size; i++) out.put(source.memory.get((int) from * size + i));
      }
    }
    return scaled;
  }

  public void reconfigure(int width, int height, Config config) {
    if (!HostSystem.observer.allows("reconfigure", this)
        || byteCount(width, height, config) > capacity) {
      throw new IllegalArgumentException("cannot reconfigure to " + width + " x " + height);
    }
    this.width = width;
    this.height = height;
    this.config = config;
  }

  public int getWidth() {
    return width;
  }

  public int getHeight() {
    return height;
  }

  public Config getConfig() {
    return config;
  }

  public ColorSpace getColorSpace() {
    return colorSpace;
  }

  public boolean isPremultiplied() {
    return premultiplied;
  }

  public void setPremultiplied(boolean premultiplied) {
    this.premultiplied = premultiplied;
  }

  public boolean isRecycled() {
    return recycled;
  }

  public void recycle() {
    recycled = true;
  }

  // ---- Not on Android ----

  /** A view of the packed rows. */
  public ByteBuffer pixels() {
    ByteBuffer view = memory.duplicate();
    view.limit(byteCount(width, height, config));
    return view;
  }

  /** Whether every lock was undone and nothing was written past the pixels. */
  public synchronized boolean isIntact() {
    for (int i = capacity; i < memory.capacity(); i++) {
      if (memory.get(i) != GUARD) {
        return false;
      }
    }
    return locks == 0;
  }

  // ---- Called by src/platform/host/bitmap.cpp ----

  private int[] describe() {
    return new int[] {width, height, width * config.bytesPerPixel, config.format};
  }

  private synchronized ByteBuffer lockPixels() {
    if (recycled || !HostSystem.observer.allows("lockPixels", this)) {
      return null;
    }
    locks++;
    return memory;
  }

  private synchronized ByteBuffer unlockPixels() {
    locks--;
    return memory;
  }
}
