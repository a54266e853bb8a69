#pragma once
// The browser's names of physical keys (KeyboardEvent.code), mapped onto the shared key table.
#include <array>
#include <span>
#include <string_view>

#include "platform/common/key_table.h"

// The key table's row for a KeyboardEvent.code; nullptr when the table has no such key.
const KeyRow* key_row_by_dom_code(std::string_view dom_code);
// Every code the page knows, each once.
std::span<const std::string_view> web_dom_codes();
