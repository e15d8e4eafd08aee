// The conversions applied when a stored primitive member has another type than the member the
// class declares now: widening and narrowing of integers and floats, integers to bool, and
// stored ClassIDs to type records. Registered once per process.
#pragma once

// Registers every conversion with the converting read; later calls do nothing.
void RegisterStoredTypeConverters();
// Empties the converter table at shutdown; the converters are not registered again afterwards.
void ClearStoredTypeConverters();
