#pragma once

// A list that counts every change, so what is derived from it (the programs'
// index) knows when to build itself again. Reads through a const list never
// count; any access that could change it does, to be safe.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace nucleo {

template <class T>
class ListaVersionada {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;

    ListaVersionada() = default;
    ListaVersionada(std::vector<T> v) : v_(std::move(v)) {}
    ListaVersionada(std::initializer_list<T> v) : v_(v) {}
    ListaVersionada(const ListaVersionada &o) : v_(o.v_) {}
    // The version stays this list's own: it only counts up.
    ListaVersionada &operator=(const ListaVersionada &o) { return *this = o.v_; }
    ListaVersionada &operator=(std::vector<T> v) {
        v_ = std::move(v);
        ++versao_;
        return *this;
    }
    ListaVersionada &operator=(std::initializer_list<T> v) { return *this = std::vector<T>(v); }

    std::uint64_t versao() const { return versao_; }
    const std::vector<T> &lista() const { return v_; }
    operator const std::vector<T> &() const { return v_; }
    std::size_t size() const { return v_.size(); }
    bool empty() const { return v_.empty(); }
    auto begin() const { return v_.begin(); }
    auto end() const { return v_.end(); }
    const T &operator[](std::size_t i) const { return v_[i]; }
    const T &front() const { return v_.front(); }
    const T &back() const { return v_.back(); }

    // Changes.
    std::vector<T> &mudar() {
        ++versao_;
        return v_;
    }
    auto begin() { return mudar().begin(); }
    auto end() { return mudar().end(); }
    T &operator[](std::size_t i) { return mudar()[i]; }
    T &front() { return mudar().front(); }
    T &back() { return mudar().back(); }
    void push_back(T x) { mudar().push_back(std::move(x)); }
    void clear() { mudar().clear(); }

    friend bool operator==(const ListaVersionada &a, const ListaVersionada &b) { return a.v_ == b.v_; }
    friend bool operator==(const ListaVersionada &a, const std::vector<T> &b) { return a.v_ == b; }

private:
    std::vector<T> v_;
    std::uint64_t versao_ = 0;
};

}  // namespace nucleo
