// The program a layer's link check builds (cmake/VornLayers.cmake): the layer's objects come whole
// from its library; this only gives the link an entry point. It is never run.
int main() { return 0; }
