package com.tav.orvinta.gallery.decoder.regiondecoder;

import android.graphics.Bitmap;
import android.graphics.BitmapFactory.Options;
import android.graphics.Rect;

/** Decodes rectangles of an image of any supported format. A handle serves one decode at a time. */
public final class NalvoCodecRegionDecoder {
  static {
    System.loadLibrary("nalvocodec");
  }

  private NalvoCodecRegionDecoder() {}

  /** Gives a handle or 0, and writes the image's size into the options, which may be null. */
  public static native long nativeNewInstance(String path, Options options);
  public static native long nativeNewInstanceByteArray(
      byte[] data, int offset, int length, Options options);

  /**
   * Decodes a rectangle, given at full resolution, which may overhang the image. The sample size
   * must be 1, 2, 4, or 8 and more. Null on failure.
   */
  public static native Bitmap nativeDecodeRegion(long handle, Rect rect, Options options);

  /** The image's size, or 0. For a DNG it is the raw image's. */
  public static native int nativeGetWidth(long handle);
  public static native int nativeGetHeight(long handle);

  /** The default crop of a DNG, from which its rectangles count; 0 for other formats. */
  public static native int nativeGetCropOriginX(long handle);
  public static native int nativeGetCropOriginY(long handle);
  public static native int nativeGetCropSizeWidth(long handle);
  public static native int nativeGetCropSizeHeight(long handle);

  /** The camera make of a DNG; null for other formats. */
  public static native String nativeGetMake(long handle);

  /** From any thread: makes this and every later decode of a JPEG or DNG fail. Gives 1 or 0. */
  public static native int nativeRegionCancel(long handle);

  /** Ends a handle. Gives 1, but 0 for a DNG and for a handle that is not open. */
  public static native int nativeRecycle(long handle);
}
