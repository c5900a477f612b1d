package com.nalvosoft.host;

/** Controls for the stand-ins that replace Android elsewhere. */
public final class HostSystem {
  static {
    System.loadLibrary("nalvocodec");
  }

  /** Sees each call into the stand-in classes that can fail on a device. */
  public interface Observer {
    /** False makes the call fail with null; an exception reaches its caller. */
    boolean allows(String method, Object... arguments);
  }

  public static volatile Observer observer = (method, arguments) -> true;

  private HostSystem() {}

  /** Sets a system property such as "ro.build.version.sdk"; see nalvo/host.h. */
  public static native boolean setProperty(String name, String value);
}
