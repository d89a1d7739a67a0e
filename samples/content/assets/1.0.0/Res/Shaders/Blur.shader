{"name": "Hidden/Blur", "source": "Shader \"Hidden/Blur\" { SubShader { Pass { } } }"}
