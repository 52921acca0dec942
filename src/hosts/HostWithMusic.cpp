/*
 * Passes sound requests on; the :: stops SpeakerTone calling itself.
 */
#include "hosts/HostWithMusic.h"

#include "music/Music.h"

void HostWithMusic::SpeakerTone(uint16_t hertz) { ::SpeakerTone(hertz); }

void HostWithMusic::StopMusic() { MusicStop(); }
