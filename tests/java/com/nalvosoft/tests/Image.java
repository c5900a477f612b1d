package com.nalvosoft.tests;

import java.awt.color.ColorSpace;
import java.awt.color.ICC_Profile;
import java.awt.image.BufferedImage;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.zip.CRC32;
import java.util.zip.DeflaterOutputStream;
import javax.imageio.ImageIO;

/** The test images, written by cjpeg and the JDK into the working folder. */
enum Image {
  JPEG(160, 120, "image/jpeg"),
  ODD_JPEG(101, 75, "image/jpeg"),
  LARGE_JPEG(640, 528, "image/jpeg"),
  /** Long enough to decode that an end comes well before the decode could finish. */
  HUGE_JPEG(2400, 1600, "image/jpeg"),
  /** One pixel wide at 1/16. */
  NARROW_JPEG(16, 48, "image/jpeg"),
  PROGRESSIVE(160, 120, "image/jpeg"),
  TURNED_90(160, 120, "image/jpeg"),
  TURNED_180(160, 120, "image/jpeg"),
  TURNED_270(160, 120, "image/jpeg"),
  ICC_JPEG(160, 120, "image/jpeg"),
  ICC_TURNED_90(160, 120, "image/jpeg"),
  ICC_PROGRESSIVE(160, 120, "image/jpeg"),
  PNG(160, 120, "image/png"),
  NARROW_PNG(15, 200, "image/png"),
  HUGE_PNG(3000, 3000, "image/png"),
  ICC_PNG(160, 120, "image/png"),
  GIF(160, 120, "image/gif"),
  BMP(160, 120, "image/bmp"),
  WBMP(160, 120, "image/wbmp"),
  /** These have the size of their default crop; see write_dngs.cpp. */
  CAMERA(88, 60, null),
  OVERHANGING(80, 56, null),
  /** Its crop starts past the right edge, which leaves none of its columns. */
  BEYOND(0, 0, null);

  /** Where the image starts in padded(). */
  static final int OFFSET = 100;

  final int width, height;
  final String mimeType;
  private byte[] bytes;

  Image(int width, int height, String mimeType) {
    this.width = width;
    this.height = height;
    this.mimeType = mimeType;
  }

  String path() {
    bytes();
    return file().toString();
  }

  byte[] bytes() {
    try {
      if (bytes == null) {
        Files.write(file(), bytes = make());
      }
      return bytes.clone();
    } catch (IOException | InterruptedException failure) {
      throw new AssertionError(failure);
    }
  }

  int length() {
    return bytes().length;
  }

  byte[] padded() {
    return join(new byte[OFFSET], bytes(), new byte[7]);
  }

  /** The whole image by the C interface. */
  byte[] rgba() {
    return Probe.decode(bytes(), Harness.RGBA, 1);
  }

  /** What a program prints. It must succeed without a word on standard error. */
  static byte[] run(String... command) throws IOException, InterruptedException {
    ProcessBuilder builder = new ProcessBuilder(command);
    builder.environment().keySet().removeAll(List.of("LD_PRELOAD", "LANG", "LC_ALL"));
    Process process = builder.start();
    byte[] output = process.getInputStream().readAllBytes();
    String complaint = new String(process.getErrorStream().readAllBytes());
    if (process.waitFor() != 0 || !complaint.isEmpty()) {
      throw new IOException(complaint);
    }
    return output;
  }

  private Path file() {
    return Path.of(name().toLowerCase() + (mimeType == null ? ".dng" : "")).toAbsolutePath();
  }

  private byte[] make() throws IOException, InterruptedException {
    switch (this) {
      case JPEG:
      case ODD_JPEG:
      case LARGE_JPEG:
      case HUGE_JPEG:
      case NARROW_JPEG:
        return cjpeg("-baseline");
      case PROGRESSIVE:
        return cjpeg("-progressive");
      case TURNED_90:
        return withOrientation(JPEG, 6);
      case TURNED_180:
        return withOrientation(JPEG, 3);
      case TURNED_270:
        return withOrientation(JPEG, 8);
      case ICC_JPEG:
        return withProfile(JPEG);
      case ICC_TURNED_90:
        return withProfile(TURNED_90);
      case ICC_PROGRESSIVE:
        return withProfile(PROGRESSIVE);
      case PNG:
      case NARROW_PNG:
      case HUGE_PNG:
        return scene("png", BufferedImage.TYPE_INT_RGB);
      case ICC_PNG:
        return pngWithProfile();
      case GIF:
        return scene("gif", BufferedImage.TYPE_BYTE_INDEXED);
      case BMP:
        return scene("bmp", BufferedImage.TYPE_INT_RGB);
      case WBMP:
        return scene("wbmp", BufferedImage.TYPE_BYTE_BINARY);
      default:
        return Files.readAllBytes(file());
    }
  }

  /** Gradients and waves with no symmetry. */
  private byte[] scene(String format, int type) throws IOException {
    BufferedImage image = new BufferedImage(width, height, type);
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) {
        int wave = (int) (128 + 100 * Math.sin(x / 9.0) * Math.cos(y / 13.0));
        image.setRGB(x, y, 0xFF000000 | x * 255 / width << 16 | wave << 8 | y * 255 / height);
      }
    }
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    ImageIO.write(image, format, out);
    return out.toByteArray();
  }

  private byte[] cjpeg(String kind) throws IOException, InterruptedException {
    Files.write(file(), scene("bmp", BufferedImage.TYPE_INT_RGB));
    return run("cjpeg", "-quality", "90", kind, file().toString());
  }

  private static byte[] withOrientation(Image jpeg, int orientation) {
    byte[] directory = {0, 0, 0, 8, 0, 1, 1, 0x12, 0, 3, 0, 0, 0, 1, 0, (byte) orientation};
    return withSegment(jpeg, 0xFFE1, join(ascii("Exif\0\0MM\0*"), directory, new byte[6]));
  }

  private static byte[] withProfile(Image jpeg) {
    return withSegment(jpeg, 0xFFE2, join(ascii("ICC_PROFILE\0\1\1"), profile()));
  }

  private static byte[] withSegment(Image jpeg, int marker, byte[] data) {
    return insert(jpeg.bytes(), 2, join(bigEndian(marker << 16 | data.length + 2), data));
  }

  private static byte[] pngWithProfile() throws IOException {
    ByteArrayOutputStream chunk = new ByteArrayOutputStream();
    chunk.write(ascii("iCCPprofile\0\0"));
    try (DeflaterOutputStream deflater = new DeflaterOutputStream(chunk)) {
      deflater.write(profile());
    }
    CRC32 crc = new CRC32();
    crc.update(chunk.toByteArray());
    int afterHeader = 33;
    return insert(PNG.bytes(), afterHeader,
        join(bigEndian(chunk.size() - 4), chunk.toByteArray(), bigEndian((int) crc.getValue())));
  }

  private static byte[] profile() {
    return ICC_Profile.getInstance(ColorSpace.CS_LINEAR_RGB).getData();
  }

  private static byte[] ascii(String text) {
    return text.getBytes(StandardCharsets.US_ASCII);
  }

  private static byte[] bigEndian(int value) {
    return ByteBuffer.allocate(4).putInt(value).array();
  }

  private static byte[] insert(byte[] file, int at, byte[] part) {
    ByteBuffer out = ByteBuffer.allocate(file.length + part.length);
    return out.put(file, 0, at).put(part).put(file, at, file.length - at).array();
  }

  static byte[] join(byte[]... parts) {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    for (byte[] part : parts) out.writeBytes(part);
    return out.toByteArray();
  }
}
