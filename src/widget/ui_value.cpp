/*
 * Keeps holds on managed values balanced through copying, release and refilling.
 */
#include "widget/ui_value.h"

UIValue::UIValue(const UIValue& other) noexcept : owner(nullptr), typeCode(other.typeCode), payload(other.payload) {
  if (typeCode & kManaged) {
    owner = other.owner;
    // Reads owner and payload, so both are set first.
    TakeHold();
  }
}

void UIValue::Release() noexcept {
  if (typeCode & kManaged) {
    DropHold();
    owner = nullptr;
    typeCode = kEmpty;
  }
}

void UIValue::MakeNumber(double number) noexcept {
  Release();
  typeCode = kNumber;
  payload.number = number;
}

void UIValue::MakeText(const char* text) noexcept {
  // Must come before typeCode changes, or a managed value's hold would leak.
  Release();
  typeCode = kText;
  payload.text = text;
}
