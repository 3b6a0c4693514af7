// Compiled as a model source: its own floor, the floors below and the base.
#include "JuceHeader.h"
#include "analysis/Analyser.h"
#include "chain/MultiFXChain.h"
#include "items/AudioItem.h"
#include "object/Object.h"
#include "parameters/Parameter.h"
#include "services/MenuSeam.h"
