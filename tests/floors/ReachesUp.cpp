// Compiled as a model source: the toolkit is above the model, so this must not compile.
#include "chain/MultiFXChain.h"
#include "ui/ParameterSlider.h"
