{"name": "Korrin/Unlit", "source": "Shader \"Korrin/Unlit\" { Properties { _MainTex (\"Texture\", 2D) = \"white\" {} } SubShader { Pass { SetTexture [_MainTex] } } }"}
