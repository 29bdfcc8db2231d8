/*
 * Stores key and value pairs in one vector, where reads, insertions and removals by key all go
 * through find. Keys stay unique as long as additions use operator[], which appends only when find
 * comes back empty-handed.
 */
#pragma once

// A small map that keeps keys in insertion order (stored records have a fixed
// key order). Linear lookups: these maps hold at most a few hundred keys.

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nucleo {

template <class T>
class MapaOrdenado {
public:
    using Par = std::pair<std::string, T>;

    MapaOrdenado() = default;
    MapaOrdenado(std::initializer_list<Par> pares) {
        // A repeated key keeps its first place and takes the last value: a=1, b=2, a=3 gives a=3,
        // b=2.
        for (const auto &[k, v] : pares) (*this)[k] = v;
    }

    auto begin() const { return pares_.begin(); }
    auto end() const { return pares_.end(); }
    // Callers can reach the key through these iterators too, and must not change it into one
    // already present.
    auto begin() { return pares_.begin(); }
    auto end() { return pares_.end(); }
    std::size_t size() const { return pares_.size(); }
    bool empty() const { return pares_.empty(); }

    auto find(std::string_view k) const {
        return std::find_if(pares_.begin(), pares_.end(), [&](const Par &p) { return p.first == k; });
    }
    auto find(std::string_view k) {
        return std::find_if(pares_.begin(), pares_.end(), [&](const Par &p) { return p.first == k; });
    }
    bool contains(std::string_view k) const { return find(k) != end(); }

    const T &at(std::string_view k) const {
        const auto it = find(k);
        if (it == end()) throw std::out_of_range("chave ausente: " + std::string(k));
        return it->second;
    }
    T &operator[](std::string_view k) {
        if (auto it = find(k); it != end()) return it->second;
        // A missing key is added with a value-initialised T. The append can reallocate, which
        // invalidates references and iterators obtained earlier.
        return pares_.emplace_back(std::string(k), T{}).second;
    }
    void erase(std::string_view k) {
        if (auto it = find(k); it != end()) pares_.erase(it);
    }

    // Order counts: the same pairs inserted in another order compare unequal.
    friend bool operator==(const MapaOrdenado &, const MapaOrdenado &) = default;

private:
    std::vector<Par> pares_;
};

}  // namespace nucleo
