package com.nalvosoft.images;

import android.graphics.Bitmap;
import com.nalvosoft.images.NxBitmapFactory.Options;
import java.nio.ByteBuffer;

/**
 * Decodes JPEG, PNG, GIF, BMP and WBMP, and encodes JPEG.
 *
 * <p>Unless a method says otherwise it gives 1 or a bitmap for success, and 0 or null for failure.
 * Buffers must be direct. Rows are written packed, whatever the shape of the output.
 */
public final class NalvoBitmapFactory {
  static {
    System.loadLibrary("nalvocodec");
  }

  private NalvoBitmapFactory() {}

  // ---- Whole images ----

  /** Decodes into a new bitmap. From API level 28 on, Android decodes images with a profile. */
  public static native Bitmap nativeDecodeFile(String path, Options options);
  public static native Bitmap nativeDecodeByteArray(
      byte[] data, int offset, int length, Options options);

  /** The same, and applies the EXIF orientation when the options ask for it. */
  public static native Bitmap nativeDecodeFile2(String path, Options options);
  public static native Bitmap nativeDecodeByteArray2(
      byte[] data, int offset, int length, Options options);

  /** Decodes a JPEG or a BMP into a buffer, with the orientation when the options ask for it. */
  public static native int nativeDecodeFileToBuffer(String path, ByteBuffer out, Options options);
  public static native int nativeDecodeByteArrayToBuffer(
      byte[] data, ByteBuffer out, int offset, int length, Options options);

  // ---- Rectangles of a JPEG ----

  /** Decodes a rectangle, given at full resolution. What overhangs the image is not written. */
  public static native Bitmap nativePartialDecodeFile(
      String path, int x, int y, int width, int height, Options options);
  public static native Bitmap nativePartialDecodeByteArray(
      byte[] data, int offset, int length, int x, int y, int width, int height, Options options);
  public static native int nativePartialDecodeByteArrayToBuffer(byte[] data, ByteBuffer out,
      int offset, int length, int x, int y, int width, int height, Options options);
  public static native int nativePartialDecodeByteArrayToBufferForBitmapPool(byte[] data,
      Bitmap out, int offset, int length, int x, int y, int width, int height, Options options);

  // ---- Information ----

  /** Writes the size and the MIME type into the options. */
  public static native int nativeGetImageInfoFromFile(String path, Options options);
  public static native int nativeGetImageInfoFromBuffer(
      byte[] data, int offset, int length, Options options);

  /** The same for a JPEG alone, and without outWidth and outHeight. */
  public static native int GetImageInfoFromFile(String path, Options options);
  public static native int GetImageInfoFromBuffer(
      byte[] data, int offset, int length, Options options);

  /** Sets mExifHandle, which is never freed. The decode handle may be 0, and stays alive. */
  public static native int nativeGetExifData(String path, long handle, Options options);
  public static native int GetExifData(String path, long handle, Options options);

  /** Looks for the offset and length of an embedded JPEG. No container is known, so it gives 0. */
  public static native int GetJpegOffsetFromORWFile(String path, int[] out);
  public static native int GetJpegOffsetFromORWBuffer(
      byte[] data, int offset, int length, int[] out);

  // ---- Decode handles ----

  /** Sets mDecodeHandle. With readWhole, a file below 20 MiB is kept in memory. */
  public static native int nativeCreateDecFileInfo(String path, Options options, int readWhole);
  public static native int CreateDecodeInfoFromFile(String path, Options options, int readWhole);

  /** Sets mDecodeHandle to a handle over a copy of the bytes. */
  public static native int nativeCreateDecBufferInfo(
      byte[] data, int offset, int length, Options options);
  public static native int CreateDecodeInfoFromBuffer(
      byte[] data, int offset, int length, Options options);

  /** Stops the handle's decode. Safe from any thread, also after the handle has ended. */
  public static native void DecodeCancel(long handle);

  /** DecodeCancel for the scan that opens a region decoder. */
  public static native void RegionMapCancel(long handle);

  /**
   * Decodes the handle's JPEG at width x height and ends the handle, also on failure. These differ
   * only in when they use several threads.
   */
  public static native int nativeDecodeJPEG(
      long handle, Bitmap out, int width, int height, int sampleSize);
  public static native int DecodeJPEGFromFile(
      long handle, Bitmap out, int width, int height, int sampleSize);
  public static native int DecodeJPEGThumbnail(
      long handle, Bitmap out, int width, int height, int sampleSize);
  public static native int DecodeJPEGThumbnailToBuffer(
      long handle, ByteBuffer out, int width, int height, int sampleSize);

  /** The same into a new native buffer, which element 0 receives. */
  public static native int DecodeJPEGThumbnailToNativeBuffer(
      long handle, long[] out, int width, int height, int sampleSize);

  /** Decodes a rectangle, given at full resolution, and ends the handle. */
  public static native int PartialDecodeJPEGFromFile(
      long handle, Bitmap out, int x, int y, int width, int height, int sampleSize);
  public static native int PartialDecodeJPEGToBuffer(
      long handle, ByteBuffer out, int x, int y, int width, int height, int sampleSize);

  // ---- Band by band ----

  /** Prepares for an output of width x height: 1 ready, 4 call again, 0 failed and ended. */
  public static native int PrepareJPEGFromFileIter(long handle, int width, int height);

  /** The same, with one more decoder for each mid-point in an array of DecodeJPEGGetMidpoint. */
  public static native int PrepareJPEGFromFileIterMidpoint(
      long handle, byte[] midPoints, int offset, int width, int height);

  /**
   * Decodes the next band: 4 more to come, 1 done, 6 cancelled, 0 failed. Mode bit 1 writes each
   * band at the output's start, and bit 2 builds a region map. Every result but 4 ends the handle,
   * unless the output or the band was refused.
   */
  public static native int DecodeJPEGFromFileIter(
      long handle, Bitmap out, int width, int height, int mode, int bandRows);
  public static native int DecodeJPEGFromFileIterToBuffer(
      long handle, ByteBuffer out, int bufferRows, int width, int height, int mode, int bandRows);

  /**
   * The same with a margin row above and below the band, or two for 4:2:0, in mode 1 or 3. In mode
   * 3 the finished handle stays alive. A bitmap's band is two rows lower than the bitmap.
   */
  public static native int DecodeJPEGFromFileIter4BDX(
      long handle, Bitmap out, int width, int height, int mode);
  public static native int DecodeJPEGFromFileIter4BDXToBuffer(
      long handle, ByteBuffer out, int unused, int width, int height, int mode, int bandRows);

  /** The same by a chosen decoder: 1 starts at the top, and k + 1 at mid-point k. */
  public static native int DecodeJPEGFromFileIter4BDXToBufferMidpoint(long handle, ByteBuffer out,
      int bandIndex, int unused, int width, int height, int mode, int bandRows);

  /**
   * The same, cut into a native buffer for each element: tileStep columns and a margin on each
   * inner side. On entry element 0 is 0, or a native buffer of the whole RGBA8888 image, into which
   * the band is copied at the row in element 1. It never ends the handle.
   */
  public static native int DecodeJPEGFromFileIter4BDXToNativeBufferArray(long handle, int mode,
      int width, int height, long[] tiles, int tileStep, int bandRows, int bandIndex);

  /** Ends a handle: 1 with a finished region map, 4 with an unfinished decode, else 3. */
  public static native int AbortJPEGFromFileIter(long handle);

  // ---- Mid-points ----

  /** As DecodeJPEGThumbnail, and saves 0 to 5 mid-points into 4 + 68 x count bytes. */
  public static native int DecodeJPEGGetMidpoint(
      long handle, Bitmap out, byte[] midPoints, int count, int width, int height, int sampleSize);

  /** The number of records in such an array. */
  public static native int GetMidPointCount(byte[] midPoints, int offset);

  /** The image row of a prepared mid-point, counted from 1, divided by the divisor; or 0. */
  public static native long GetJPEGMidPoint(long handle, int divisor, int index);

  /** Does nothing and gives 1. */
  public static native int GetMidpoint(byte[] midPoints);

  /** Frees a native block and gives 1. */
  public static native int DestroyMidpointInfo(long block);

  // ---- Native buffers ----

  /** A cleared block below 2 GiB, or 0. */
  public static native long createNativeBuffer(int width, int bytesPerPixel, int height);

  /** Frees a native buffer from any method of this package; 0 is ignored. */
  public static native void recycleNativeBuffer(long buffer);

  // ---- Encoding. The options may be null. ----

  /** Gives the JPEG's length, or 0, also when it does not fit. */
  public static native int nativeEncodeByteArray(
      Bitmap bitmap, byte[] out, int unused, int quality, Options options);

  /** The same after a resize: 0 bilinear, 1 bilinear in steps, 2 area, 3 Lanczos. */
  public static native int nativeResizeEncodeByteArray(Bitmap bitmap, byte[] out, int unused,
      int width, int height, int resizeMode, int quality, Options options);

  /**
   * Writes a new file that takes the path's place only once it is whole, so a failed save leaves
   * what the path held; a descriptor's name, such as /proc/self/fd/N, and the other targets that
   * Files in nalvo/jpeg_encode.h lists are written in place. So do the other encodes to a file.
   */
  public static native int nativeEncodeFile(
      Bitmap bitmap, String path, int unused1, int unused2, int quality, Options options);
  public static native int nativeResizeEncodeFile(Bitmap bitmap, String path, int sourceWidth,
      int sourceHeight, int width, int height, int resizeMode, int quality, Options options);

  /** Encodes packed pixels of the options' color type, or RGBA8888 without options. */
  public static native int nativeEncodeFileFromByte(
      byte[] pixels, String path, int width, int height, int quality, Options options);

  // ---- Conformance testing ----

  /**
   * With writeFlag 1, appends the PSNR of two bitmaps and the given figures to
   * /sdcard/testresult/ConformanceTestResult.txt. Quality 101 marks a comparison of decodes.
   */
  public static native void CompareJPEG(Bitmap first, Bitmap second, String name, int byteCount,
      int quality, long speed, long firstValue, long secondValue, int writeFlag);
}
