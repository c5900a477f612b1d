package android.graphics;

import java.awt.image.BufferedImage;
import java.io.ByteArrayInputStream;
import java.io.File;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import javax.imageio.ImageIO;

/** The JDK's image readers, behind the two stand-in decoders. An unreadable image is null. */
final class Images {
  private Images() {}

  static BufferedImage read(String path) {
    try {
      return ImageIO.read(new File(path));
    } catch (IOException unreadable) {
      return null;
    }
  }

  static BufferedImage read(byte[] data, int offset, int length) {
    try {
      return ImageIO.read(new ByteArrayInputStream(data, offset, length));
    } catch (IOException unreadable) {
      return null;
    }
  }

  /** What lies outside the image stays 0. */
  static Bitmap toBitmap(BufferedImage image, Rect rect, BitmapFactory.Options options) {
    int sample = Math.max(options.inSampleSize, 1);
    int width = Math.max(Math.round((rect.right - rect.left) / (float) sample), 1);
    int height = Math.max(Math.round((rect.bottom - rect.top) / (float) sample), 1);
    boolean narrow = options.inPreferredConfig == Bitmap.Config.RGB_565;
    Bitmap bitmap = Bitmap.createBitmap(
        width, height, narrow ? Bitmap.Config.RGB_565 : Bitmap.Config.ARGB_8888);
    bitmap.setPremultiplied(options.inPremultiplied);

    ByteBuffer out = bitmap.pixels().order(ByteOrder.LITTLE_ENDIAN);
    for (int row = 0; row < height; row++) {
      for (int column = 0; column < width; column++) {
        int x = rect.left + column * sample, y = rect.top + row * sample;
        boolean inside = x >= 0 && y >= 0 && x < image.getWidth() && y < image.getHeight();
        put(out, inside ? image.getRGB(x, y) : 0, narrow, options.inPremultiplied);
      }
    }
    return bitmap;
  }

  private static void put(ByteBuffer out, int argb, boolean narrow, boolean premultiplied) {
    int alpha = argb >>> 24, weight = premultiplied ? alpha : 255;
    int red = (argb >> 16 & 255) * weight / 255;
    int green = (argb >> 8 & 255) * weight / 255;
    int blue = (argb & 255) * weight / 255;
    if (narrow) {
      out.putShort((short) (red >> 3 << 11 | green >> 2 << 5 | blue >> 3));
    } else {
      out.putInt(alpha << 24 | blue << 16 | green << 8 | red);
    }
  }
}
