package com.tav.orvinta.gallery.decoder;

import android.graphics.Bitmap;
import android.graphics.BitmapFactory.Options;

/** Decodes JPEG, PNG, GIF, BMP, WBMP and DNG for the gallery, under Android's own options. */
public final class NalvoCodecInterface {
  static {
    System.loadLibrary("nalvocodec");
  }

  private NalvoCodecInterface() {}

  /**
   * As BitmapFactory, for ARGB_8888 and RGB_565; null on failure. From API level 28 on, Android
   * itself decodes an image with an ICC profile, and one for an inBitmap that is not sRGB.
   */
  public static native Bitmap nativeDecodeFile(String path, Options options);
  public static native Bitmap nativeDecodeByteArray(
      byte[] data, int offset, int length, Options options);

  /** The same, with a JPEG decoded on the calling thread alone. */
  public static native Bitmap nativeDecodeFileST(String path, Options options);
  public static native Bitmap nativeDecodeByteArrayST(
      byte[] data, int offset, int length, Options options);

  /** The preview of a DNG, or null. */
  public static native Bitmap nativeDecodePreview(String path);

  /** Fills the metadata of a DNG and gives 1, or leaves it alone and gives 0. */
  public static native int nativeParseMetadata(String path, NalvoCodecMetadata metadata);
  public static native int nativeParseMetadataBA(
      byte[] data, int length, NalvoCodecMetadata metadata);
}
