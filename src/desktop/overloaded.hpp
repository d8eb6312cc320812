#pragma once

namespace halvardine::desktop {

// Visits a variant with one lambda per alternative: std::visit(Overloaded{...}, value).
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Clang 14, which builds the fuzz targets, deduces an aggregate's template arguments
// only through a guide.
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace halvardine::desktop
