<p class="headline">"Hello"<br/>"big world"</p>
