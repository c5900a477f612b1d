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
}
