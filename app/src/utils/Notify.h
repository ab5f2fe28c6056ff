#pragma once

// Runs `store` (which may throw), then emits `signal` of `self` either way: listeners hear of a
// change that already applied in memory even when it could not be stored. The store error
// still reaches the caller.
template<class Object, class Signal, class Store> void notifyAfter(Object *self, Signal signal, Store store)
{
    try {
        store();
    } catch (...) {
        emit(self->*signal)();
        throw;
    }
    emit(self->*signal)();
}
