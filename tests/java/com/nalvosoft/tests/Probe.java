package com.nalvosoft.tests;

/** Looks at the C side; see probe.cpp. */
final class Probe {
  static {
    System.loadLibrary("nalvoprobe");
  }

  /** The library's log since the last call, in lines like "6 NxBitmapDecoder: text". */
  static native String takeLog();

  static native byte[] bytesAt(long address, int count);

  /** By NALVODRUV_DecodeJPEG. */
  static native byte[] decodeJpeg(byte[] jpeg, int colorType, int width, int height);

  /** By the gallery's decodeByteArray. */
  static native byte[] decode(byte[] image, int colorType, int sampleSize);

  /** By copyExifInfo. False unless the bytes are as many as a CPNalvoDngExif has. */
  static native boolean copyExif(byte[] record, Object exif);

  static native long heapInUse();

  /**
   * Renames a new file holding {@code replacement} over {@code path} just after each open of that
   * name for reading, until it is called with a null path. False when the JVM lacks the library
   * that does it.
   */
  static native boolean replaceAfterOpens(String path, byte[] replacement);

  /** The opens of the armed name since it was armed; -1 if a replacement failed. */
  static native int opensOfReplaced();

  /** Those of them that left a descriptor that is not closed on exec. */
  static native int inheritableOpensOfReplaced();
}
