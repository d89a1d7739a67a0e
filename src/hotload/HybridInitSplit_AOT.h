#pragma once
// HybridInitSplit_AOT: the image's side of generic code used by the game
// logic. A code module is C++ compiled against the layer's headers, so each
// template it uses is instantiated inside the module itself; what has to
// exist once, in the image, is the static state of the layer's generic
// singletons and containers (a singleton's instance, a pool's registry),
// which the module's copies then bind to. The two functions name those
// families over types of the layer, so that compiling them puts the
// instantiations into the image. They are never called.

class HybridInitSplit_AOT {
public:
    // The singleton bases, the pool-item interface and the containers.
    static void InitAOTType();
    // The asset package's and the engine's generic loads.
    static void InitAOTMethods();

    class Singleton_AOT;
    class SingletonComponent_AOT;
    class CLogicSingleton_AOT;
    class IRecyclable_AOT;
};
