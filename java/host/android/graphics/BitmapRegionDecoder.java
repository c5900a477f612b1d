package android.graphics;

import com.nalvosoft.host.HostSystem;
import java.awt.image.BufferedImage;

/** Stands in for Android's region decoder. It keeps the whole image. */
public final class BitmapRegionDecoder {
  private BufferedImage image;

  private BitmapRegionDecoder(BufferedImage image) {
    this.image = image;
  }

  public static BitmapRegionDecoder newInstance(String path, boolean isShareable) {
    return open(Images.read(path));
  }

  public static BitmapRegionDecoder newInstance(
      byte[] data, int offset, int length, boolean isShareable) {
    return open(Images.read(data, offset, length));
  }

  private static BitmapRegionDecoder open(BufferedImage image) {
    BitmapRegionDecoder decoder = new BitmapRegionDecoder(image);
    return image != null && HostSystem.observer.allows("newInstance", decoder) ? decoder : null;
  }

  public Bitmap decodeRegion(Rect rect, BitmapFactory.Options options) {
    if (!HostSystem.observer.allows("decodeRegion", options, rect)) {
      return null;
    }
    return Images.toBitmap(image, rect, options);
  }

  public int getWidth() {
    return image.getWidth();
  }

  public int getHeight() {
    return image.getHeight();
  }

  public boolean isRecycled() {
    return image == null;
  }

  public void recycle() {
    image = null;
  }
}
