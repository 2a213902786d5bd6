#include "core/catalogue.hpp"

#include <cstdio>
#include <cstdlib>

namespace vx {

RowDecl Catalogue::add(std::string name, CommandKind kind, CommandHandler handler) {
  if (name.size() < kMinName || name.size() > kMaxName || find(name)) {
    std::fprintf(stderr, "command '%s' cannot be registered\n", name.c_str());
    std::abort();
  }
  CommandRow row;
  row.name = name;
  row.kind = kind;
  row.handler = std::move(handler);
  row.family = family_;
  by_length_[name.size()].push_back(std::move(row));
  ++count_;
  return RowDecl(*this, std::move(name));
}

RowDecl Catalogue::task(std::string name, CommandPrelude prelude, CommandHandler h) {
  add(name, CommandKind::Task, std::move(h));
  const_cast<CommandRow*>(find(name))->prelude = std::move(prelude);
  return RowDecl(*this, std::move(name));
}

RowDecl Catalogue::row(std::string name) {
  if (!find(name)) {
    std::fprintf(stderr, "command '%s' is not registered\n", name.c_str());
    std::abort();
  }
  return RowDecl(*this, std::move(name));
}

CommandRow& RowDecl::row() { return const_cast<CommandRow&>(*c_.find(name_)); }

RowDecl& RowDecl::args(std::vector<ArgSpec> declared) {
  row().args = std::move(declared);
  return *this;
}

RowDecl& RowDecl::streams(std::string stop) {
  row().streams = true;
  row().stop = std::move(stop);
  return *this;
}

void Catalogue::add_state(const std::type_info& type, std::function<void(StateRegistry&)> make) {
  for (const auto& [t, _] : states_)
    if (t == std::type_index(type)) return;
  states_.emplace_back(std::type_index(type), std::move(make));
}

void Catalogue::create_states(StateRegistry& registry) const {
  for (const auto& [_, make] : states_) make(registry);
}

void Catalogue::fill_settings(SettingsRegistry& registry) const {
  for (const auto& fill : settings_) fill(registry);
}

const CommandRow* Catalogue::find(std::string_view name) const {
  if (name.size() < kMinName || name.size() > kMaxName) return nullptr;
  for (const auto& row : by_length_[name.size()])
    if (row.name == name) return &row;
  return nullptr;
}

std::vector<std::string> Catalogue::names() const {
  std::vector<std::string> out;
  for (const auto& bucket : by_length_)
    for (const auto& row : bucket) out.push_back(row.name);
  return out;
}

}  // namespace vx
