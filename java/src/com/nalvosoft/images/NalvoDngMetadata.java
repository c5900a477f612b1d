package com.nalvosoft.images;

/** The metadata of a DNG; see CPNalvoDngMetadata in nalvo/dng/metadata.h. */
public class NalvoDngMetadata {
  public boolean mHasBaseOrientation;
  public long mBaseOrientation;
  public int mImageWidth, mImageHeight;
  public int mCropOriginX, mCropOriginY, mCropWidth, mCropHeight;
  public boolean mIsMakerNoteSafe;
  public long mMakerNoteSize;
  /** Null when it is too large for an array. */
  public byte[] mMakerNote;
  public byte[] mEmbeddedXMPDigest = new byte[16];
  public boolean mXMPinSidecar, mXMPisNewer;
  public String mSourceMIME;
}
