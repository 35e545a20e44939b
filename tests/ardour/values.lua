-- Host parameter index, title, the value the host sets (0..1).
return {
  { 0, "Custom 1", 1.0 },
  { 70, "Filter Cutoff", 0.25 },
  { 90, "S1 Filter Cutoff", 0.5 },
}
