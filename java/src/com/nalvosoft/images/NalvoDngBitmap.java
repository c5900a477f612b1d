package com.nalvosoft.images;

import android.graphics.Bitmap;

/**
 * Develops DNG raw images into ARGB_8888 bitmaps and reads their metadata.
 *
 * <p>Results are the NALVO_DNG_ codes of nalvo/dng/request.h: 1 for success, 0 for a source that is
 * no DNG, and negative for failure. Level arrays hold 256 black and 4 white levels. The options and
 * records are {@link NalvoDngOptions}, {@link NalvoDngMetadata} and {@link NalvoDngExif}, or
 * objects of any class with the same fields.
 */
public final class NalvoDngBitmap {
  static {
    System.loadLibrary("nalvocodec");
  }

  private NalvoDngBitmap() {}

  /**
   * Fills the options and the levels. With bRegionDecoder the buffer form opens a region decoder.
   */
  public static native int parseDNGImageBufferJNI(
      byte[] data, int length, double[] black, double[] white, Object options);
  public static native int parseDNGImageJNI(
      String path, double[] black, double[] white, Object options);

  /** Decodes what the options ask for, after a parse, into a bitmap of their width x height. */
  public static native int DecodeDNGImageBufferJNI(
      byte[] data, Bitmap out, int length, double[] black, double[] white, Object options);
  public static native int DecodeDNGImageJNI(
      String path, Bitmap out, double[] black, double[] white, Object options);

  /**
   * From any thread: stops the options' decode or region decoder. Gives 0, or -1 without one. A
   * whole decode that it found fails, even where it had written its last row.
   */
  public static native int cancelDecodingDNGImageBufferJNI(Object options);

  /** Frees the options' region decoder, if they have one. Gives 0. */
  public static native int finalizeRegionDecoderHandle(Object options);

  /** Writes the preview's size into the options. With no preview, data gives 0 x 0, a file -1. */
  public static native int parseDNGPreviewImageBufferJNI(byte[] data, int length, Object options);
  public static native int parseDNGPreviewFileJNI(String path, Object options);

  /** Decodes the preview, cut or padded to the options' size. */
  public static native int DecodeDNGPreviewImageBufferJNI(
      byte[] data, Bitmap out, int length, Object options);
  public static native int DecodeDNGPreviewFileJNI(String path, Bitmap out, Object options);

  /** Any of the three objects may be null. The file's EXIF goes to the second EXIF object. */
  public static native int parseMetadataJNI(
      byte[] data, int length, Object metadata, Object emptyExif, Object exif);

  /** Reads the EXIF alone. */
  public static native int parseExifInfoJNI(byte[] data, int length, Object exif);

  /** Also tells, in element 0 of both arrays, where in the data the XMP packet lies. */
  public static native int parseXMPBufferJNI(
      byte[] data, int length, long[] xmpOffset, int[] xmpSize, Object exif);

  /** The PSNR of the colours of two bitmaps in decibels: 100 when they are equal, 0 on failure. */
  public static native float Psnr(Bitmap first, Bitmap second, int width, int height);
}
