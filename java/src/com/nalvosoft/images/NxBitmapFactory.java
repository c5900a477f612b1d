package com.nalvosoft.images;

/** The home of the option object that the factory and region natives take. */
public final class NxBitmapFactory {
  private NxBitmapFactory() {}

  /** What a caller asks of a decode or an encode, and what the natives report back. */
  public static class Options {
    /** The color type: 7 is RGBA8888 and 0 RGB565. Buffers take the others of nalvo/common.h. */
    public int inPreferredConfig = 7;
    /** Has no effect. */
    public int inQualityOverSpeed;
    /** The NALVO_OPTION_ bits of nalvo/dec_info.h. */
    public int inDecodeFromOption;
    /** Divides both sides; below 1 counts as 1. */
    public int inSampleSize = 1;
    /** Asks only for outWidth, outHeight and outMimeType. */
    public boolean inJustDecodeBounds;
    /** How a bitmap is marked. It changes no pixel of the library's own decoders. */
    public boolean inPremultiplied = true;
    /** Non-zero fits an encode's Huffman tables to the picture. */
    public int inOptimizeCoding;
    /** With bit 0x1000, the natives that can do so apply the EXIF orientation. */
    public int orientation;

    /**
     * In: the output size, or 0 for the image's divided by the sample size. Out: the image's size,
     * so clear both before the object is used again.
     */
    public int mWidth, mHeight;
    /** The image's size. */
    public int outWidth, outHeight;
    /** Such as "image/jpeg". */
    public String outMimeType;

    /** The decode handle that an opening native made. */
    public long mDecodeHandle;
    /** The EXIF record that nativeGetExifData made, which encodes write into their JPEG. */
    public long mExifHandle;
  }
}
