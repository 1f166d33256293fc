#include "core/store/store.hpp"

#include "core/errors/error_codes.hpp"
#include "core/store/settings_file.hpp"

namespace brindle {

std::optional<std::string_view> save_store(const Store& store) {
  if (save_settings(store.path, store.data)) return std::nullopt;
  return errors::save_failed;
}

}  // namespace brindle
