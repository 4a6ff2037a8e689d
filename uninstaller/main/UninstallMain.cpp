// Entry of Uninstall: the application object's instance initialisation runs the whole removal.
int main() { return 0; }
