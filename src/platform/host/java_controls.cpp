// The native of com.nalvosoft.host.HostSystem, through which Java sets the stand-in properties.
#include <jni.h>

#include "nalvo/host.h"

// Stores a Java name and value in the property table and returns true only when they were stored;
// a null string is passed on as null, which nalvo_host_set_property refuses with 0.
extern "C" NALVO_API jboolean Java_com_nalvosoft_host_HostSystem_setProperty(JNIEnv* env, jclass,
                                                                             jstring name,
                                                                             jstring value) {
  const char* nameText = name ? env->GetStringUTFChars(name, nullptr) : nullptr;
  // Skipped when the name gave no text.
  const char* valueText = nameText && value ? env->GetStringUTFChars(value, nullptr) : nullptr;
  const int result = nalvo_host_set_property(nameText, valueText);
  if (valueText) env->ReleaseStringUTFChars(value, valueText);
  if (nameText) env->ReleaseStringUTFChars(name, nameText);
  return result != 0;
}
