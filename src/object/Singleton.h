#pragma once

#include "JuceHeader.h"

#include <atomic>

namespace pallvenor
{
/** Holder of a lazily created process-wide instance.

    get() answers the instance when it exists; otherwise it enters the holder's lock and creates
    the instance unless another thread did meanwhile. A creating flag stops a constructor that
    (indirectly) asks for its own instance from recursing: that inner call answers nullptr.
    The instance itself is normally a juce::DeletedAtShutdown whose destructor calls clear(this). */
template <typename Type>
class LazySingleton
{
public:
    LazySingleton() = default;

    Type* get()
    {
        if (auto* existing = instance.load (std::memory_order_acquire))
            return existing;

        const juce::ScopedLock sl (lock);

        if (auto* existing = instance.load (std::memory_order_acquire))
            return existing;

        if (creating)
            return nullptr;

        const juce::ScopedValueSetter<bool> scope (creating, true);
        auto* created = new Type();
        instance.store (created, std::memory_order_release);
        return created;
    }

    Type* getIfExists() const noexcept { return instance.load (std::memory_order_acquire); }

    /** Called from the instance's destructor: forgets it when it is the current one. */
    void clear (Type* expected) noexcept { instance.compare_exchange_strong (expected, nullptr); }

    void deleteInstance()
    {
        const juce::ScopedLock sl (lock);
        delete instance.exchange (nullptr);
    }

private:
    std::atomic<Type*> instance { nullptr };
    juce::CriticalSection lock;
    bool creating = false;

    JUCE_DECLARE_NON_COPYABLE (LazySingleton)
};

} // namespace pallvenor

/** Declares getInstance(), getInstanceWithoutCreating(), deleteInstance() and the protected
    clearSingletonInstance() that the class's destructor must call. Pair with
    PALLVENOR_IMPLEMENT_SINGLETON in one .cpp file. */
#define PALLVENOR_DECLARE_SINGLETON(Classname)                                     \
public:                                                                            \
    static Classname* getInstance();                                               \
    static Classname* getInstanceWithoutCreating() noexcept;                       \
    static void deleteInstance();                                                  \
                                                                                   \
protected:                                                                         \
    void clearSingletonInstance() noexcept;                                        \
                                                                                   \
private:                                                                           \
    static ::pallvenor::LazySingleton<Classname>& getSingletonHolder() noexcept;

#define PALLVENOR_IMPLEMENT_SINGLETON(Classname)                                   \
    ::pallvenor::LazySingleton<Classname>& Classname::getSingletonHolder() noexcept \
    {                                                                              \
        static ::pallvenor::LazySingleton<Classname> holder;                       \
        return holder;                                                             \
    }                                                                              \
    Classname* Classname::getInstance() { return getSingletonHolder().get(); }    \
    Classname* Classname::getInstanceWithoutCreating() noexcept                    \
    {                                                                              \
        return getSingletonHolder().getIfExists();                                 \
    }                                                                              \
    void Classname::deleteInstance() { getSingletonHolder().deleteInstance(); }   \
    void Classname::clearSingletonInstance() noexcept { getSingletonHolder().clear (this); }
