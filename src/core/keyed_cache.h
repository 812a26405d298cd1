#pragma once

#include <QString>

#include <map>
#include <mutex>

// Values made on first use, one for each key, and kept for the run: the references handed out stay
// valid, and several threads may ask at once.
template <typename Value> class KeyedCache {
public:
    template <typename Make> const Value &get(const QString &key, Make make)
    {
        const std::lock_guard lock(m_guard);
        auto it = m_values.find(key);
        if (it == m_values.end())
            it = m_values.emplace(key, make()).first;
        return it->second;
    }

    // The value already made for the key, or null; never makes one.
    const Value *find(const QString &key)
    {
        const std::lock_guard lock(m_guard);
        const auto it = m_values.find(key);
        return it == m_values.end() ? nullptr : &it->second;
    }

private:
    std::mutex m_guard;
    std::map<QString, Value> m_values;
};
