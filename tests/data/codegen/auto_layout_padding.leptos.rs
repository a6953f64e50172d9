<div class="card">
    <p class="title">"Hi"</p>
    <div class="bar"></div>
</div>
