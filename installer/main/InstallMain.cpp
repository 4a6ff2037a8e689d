// Entry of Install: the application object's instance initialisation runs the whole install.
int main() { return 0; }
