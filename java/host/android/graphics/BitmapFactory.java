package android.graphics;

import com.nalvosoft.host.HostSystem;
import java.awt.image.BufferedImage;

/** Stands in for Android's decoder. It samples by nearest pixel and never reuses inBitmap. */
public final class BitmapFactory {
  public static class Options {
    public Bitmap.Config inPreferredConfig = Bitmap.Config.ARGB_8888;
    public boolean inJustDecodeBounds;
    public boolean inPremultiplied = true;
    public int inSampleSize;
    public boolean inMutable;
    public Bitmap inBitmap;
    public int outWidth, outHeight;
  }

  private BitmapFactory() {}

  public static Bitmap decodeFile(String path, Options options) {
    if (!HostSystem.observer.allows("decodeFile", options)) {
      return null;
    }
    return decode(Images.read(path), options);
  }

  public static Bitmap decodeByteArray(byte[] data, int offset, int length, Options options) {
    if (!HostSystem.observer.allows("decodeByteArray", options)) {
      return null;
    }
    return decode(Images.read(data, offset, length), options);
  }

  private static Bitmap decode(BufferedImage image, Options options) {
    if (image == null) {
      return null;
    }
    options.outWidth = image.getWidth();
    options.outHeight = image.getHeight();
    Rect whole = new Rect(0, 0, image.getWidth(), image.getHeight());
    return options.inJustDecodeBounds ? null : Images.toBitmap(image, whole, options);
  }
}
