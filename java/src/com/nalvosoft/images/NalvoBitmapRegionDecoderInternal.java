package com.nalvosoft.images;

/** An open region decoder. The natives make it without running a constructor. */
public final class NalvoBitmapRegionDecoderInternal {
  /** What the methods of {@link NalvoBitmapRegionDecoderNative} take. */
  public long mHandle;
  /** 3 for a PNG, which has methods of its own; otherwise 1, or 0 from a decode handle. */
  public int mType;

  private NalvoBitmapRegionDecoderInternal() {}
}
