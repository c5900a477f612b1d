package com.tav.orvinta.gallery.decoder;

/** What the gallery wants to know of a DNG. */
public class NalvoCodecMetadata {
  /** The camera's make. */
  public String make;
  /** The raw image's size. */
  public int imageWidth, imageHeight;
  /** The default crop as the file states it, which may pass the image's edge. */
  public int cropOriginX, cropOriginY, cropSizeWidth, cropSizeHeight;
}
