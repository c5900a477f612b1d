package android.graphics;

/** Stands in for Android's colour space, of which the natives need only the number. */
public final class ColorSpace {
  public static final ColorSpace SRGB = new ColorSpace(0);
  public static final ColorSpace DISPLAY_P3 = new ColorSpace(7);

  private final int id;

  private ColorSpace(int id) {
    this.id = id;
  }

  public int getId() {
    return id;
  }
}
