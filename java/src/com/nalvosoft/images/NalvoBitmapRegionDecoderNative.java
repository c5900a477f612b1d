package com.nalvosoft.images;

import android.graphics.Bitmap;
import com.nalvosoft.images.NxBitmapFactory.Options;
import java.nio.ByteBuffer;

/**
 * Decodes rectangles of a JPEG or a PNG that is opened once. A handle serves one decode at a time.
 *
 * <p>A JPEG's rectangle counts pixels of the sampled image, and a PNG's those of the full one. It
 * must lie inside the image, except in the "Ex" forms. Config 0 is RGBA8888, 1 RGB565 and 2 I420;
 * the "Ex" forms also take 19, NV12.
 *
 * <p>From API level 28 on, Android opens an image with an ICC profile. Such a handle decodes only
 * through the two methods that return a bitmap.
 */
public final class NalvoBitmapRegionDecoderNative {
  static {
    System.loadLibrary("nalvocodec");
  }

  private NalvoBitmapRegionDecoderNative() {}

  /** Opens an image of at least 16 x 16 and sets outWidth and outHeight; null on failure. */
  public static native NalvoBitmapRegionDecoderInternal nativeNewInstance(
      String path, Object unused, Options options);
  public static native NalvoBitmapRegionDecoderInternal nativeNewInstanceBuffer(
      byte[] data, int offset, int length, Object unused, Options options);

  /** Takes over a decode handle whose band decode has left a region map. */
  public static native NalvoBitmapRegionDecoderInternal nativeNewInstanceWithOpt(
      Object unused, long decodeHandle);

  /** A bitmap to decode into. Here the config is Android's: 5 for ARGB_8888, 3 for RGB_565. */
  public static native Bitmap nativeCreateBitmap(
      long handle, int isPng, int width, int height, int config);

  // ---- JPEG ----

  /** Gives 1, 0 for a failed decode, or -1 for arguments that cannot serve. */
  public static native int nativeDoDecodeRegion(
      Bitmap out, long handle, int x, int y, int width, int height, int config, int sampleSize);
  public static native int nativeDoDecodeRegionEx(
      Bitmap out, long handle, int x, int y, int width, int height, int config, int sampleSize);

  /** Decodes into a new bitmap; null on failure. */
  public static native Bitmap nativeDoDecodeRegion2(
      long handle, int x, int y, int width, int height, int config, int sampleSize);
  public static native Bitmap nativeDoDecodeRegionEx2(
      long handle, int x, int y, int width, int height, int config, int sampleSize);

  /** Decodes into a direct buffer. Gives 1 or 0. */
  public static native long nativeDoDecodeRegionToBuffer(
      ByteBuffer out, long handle, int x, int y, int width, int height, int config, int sampleSize);

  /** On 1, element 0 is a new native buffer for NalvoBitmapFactory.recycleNativeBuffer. */
  public static native int nativeDoDecodeRegionExToNativeBuffer(
      long[] out, long handle, int x, int y, int width, int height, int config, int sampleSize);

  /** The same in RGBA8888, or converted from that to video-range I420. */
  public static native int nativeDoDecodeRegionToNativeBuffer(
      long[] out, long handle, int x, int y, int width, int height, int wantsYuv, int sampleSize);

  /** The image's size, or 0. */
  public static native int nativeGetWidth(long handle);
  public static native int nativeGetHeight(long handle);

  /** Ends a handle. Gives 1 or 0. */
  public static native int nativeClean(long handle);

  // ---- PNG ----

  /** Always RGBA8888. Gives 0 for success, and -1 for failure. */
  public static native int nativeDoDecodeRegionPNG(
      Bitmap out, long handle, int x, int y, int width, int height, int unused, int sampleSize);

  /** As nativeDoDecodeRegionEx. */
  public static native int nativeDoDecodeRegionPNGEx(
      Bitmap out, long handle, int x, int y, int width, int height, int config, int sampleSize);

  /** The image's size, or -1. */
  public static native int nativeGetPNGWidth(long handle);
  public static native int nativeGetPNGHeight(long handle);

  /** Ends a handle. Gives 1 or 0. */
  public static native int nativePNGClean(long handle);
}
