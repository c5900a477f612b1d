package com.nalvosoft.images;

/** What a parse of {@link NalvoDngBitmap} reports, and what steers the decode after it. */
public class NalvoDngOptions {
  /** From a parse, the raw image's size. For a decode, the output's: the crop is centred in it. */
  public int width, height;
  /** From a parse: the default crop. */
  public int mCropOriginX, mCropOriginY, mCropWidth, mCropHeight;
  /** From a parse: the shape of the file's levels. */
  public int SamplesPerPixel, FileBlackLevelRepeatRows, FileBlackLevelRepeatCols;

  /** 1 decodes by the caller's levels instead of the file's. */
  public int UseInfo;
  /** The shape of the caller's black levels, from 1 to 8 each. */
  public int UserBlackLevelRepeatRows, UserBlackLevelRepeatCols;
  /** Passes of noise reduction. */
  public int count_nr;

  /** Keeps the raw image from the parse until finalizeRegionDecoderHandle. */
  public boolean bRegionDecoder;
  /** The region's top, bottom, left and right, counted from the default crop; all 0 for none. */
  public int rd_t, rd_b, rd_l, rd_r;
  /** The natives' own: the region decoder, or the decode that is running. */
  public volatile long handle;
}
